// The speaker: a tone of a frequency for a number of clock ticks (18.2 a
// second). A backend makes it heard, or records it.
#pragma once

#include <vector>

namespace quern {

struct Tone {
  int frequency = 0;  // hertz; below 20 the tone is silence
  int ticks = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr int kLowestAudible = 20;

class SpeakerBackend {
 public:
  virtual ~SpeakerBackend() = default;
  // Sounds (or keeps silent for) the whole duration before it returns.
  virtual void play(const Tone& tone) = 0;
};

// Keeps every tone instead of sounding it, and takes no time: tests and the
// headless demo read the tones back.
class RecordingSpeaker : public SpeakerBackend {
 public:
  void play(const Tone& tone) override { tones_.push_back(tone); }
  const std::vector<Tone>& tones() const { return tones_; }
  void clear() { tones_.clear(); }

 private:
  std::vector<Tone> tones_;
};

class Speaker {
 public:
  Speaker();
  void setBackend(SpeakerBackend* backend);
  SpeakerBackend* backend() const { return backend_; }
  // Frequency and duration are cut to whole numbers; a negative duration is none.
  void tone(double frequency, double ticks);

 private:
  SpeakerBackend* backend_;
};

// The program's speaker; until a backend is set it records.
Speaker& speaker();
// The recorder the program's speaker starts with.
RecordingSpeaker& defaultRecorder();

}  // namespace quern
