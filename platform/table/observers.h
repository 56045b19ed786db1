// What the engine tells its caller besides answers: warning lines (a
// compaction that kept its memo file, a table passed over) and the progress of
// long work. Warnings go to the error output unless the caller hands another sink.
#pragma once

#include <functional>
#include <string>

namespace quern {

class WarningSink {
 public:
  virtual ~WarningSink() = default;
  // One line, UTF-8, without the line end.
  virtual void warn(const std::string& line) = 0;
};

// Writes each line to the error output.
WarningSink& errorOutputWarnings();

// Progress of long work: the table's file name, what is being done ("pack" or
// "memo"), and the fraction done.
using ProgressObserver = std::function<void(const std::string& file, const char* what, double fraction)>;

}  // namespace quern
