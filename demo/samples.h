// The sample files the gallery works on, made in a scratch folder of its own
// so that nothing of the user's is read for them or changed by them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quern::demo {

// Reports the share of the work done, 0 to 1.
using Progress = std::function<void(double)>;

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Removes the folder that exists now, with the files in it, from a signal
  // handler (async-signal-safe): a gallery killed in the middle of a show
  // leaves no sample behind.
  static void removeOnSignal();

 private:
  std::string path_;
};

// A CP866 text of `lines` numbered lines ending in CR LF, some with tabs,
// some longer than a screen row.
bool writeSampleText(const std::string& path, long lines, const Progress& progress = {});

// What a sample table holds.
struct SampleTable {
  long records = 0;
  long deleted = 0;  // every third record is marked as deleted
};

// DIR/ARTICLES.DBF with its memo file ARTICLES.FPT (version byte F5h): article
// names, prices, dates and a memo text per record; before every second memo
// lies its outdated copy that no record refers to, as an edited memo leaves.
bool writeSampleTable(const std::string& dir, long records, SampleTable* made, const Progress& progress = {});

}  // namespace quern::demo
