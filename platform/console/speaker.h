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

// Until a backend is set (and after it is set to none) a speaker records.
class Speaker {
 public:
  Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  void setBackend(SpeakerBackend* backend);
  SpeakerBackend* backend() const { return backend_; }
  // Frequency and duration are cut to whole numbers; a negative duration is none.
  void tone(double frequency, double ticks);
  // The recorder the speaker starts with.
  RecordingSpeaker& recorder() { return recorder_; }

 private:
  RecordingSpeaker recorder_;
  SpeakerBackend* backend_;
};

}  // namespace quern
