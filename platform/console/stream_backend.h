// Presents the console as plain output lines: what the print operations write
// goes to a stream as UTF-8, so a report stays readable after the program ends
// and in a redirected log. A transient status line may show on a second stream
// (the error output) while long work runs; it never lands in the report.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace quern {

class StreamBackend final : public ConsoleBackend {
 public:
  explicit StreamBackend(std::FILE* out, std::FILE* status = nullptr);
  void printed(std::string_view text) override;
  // Clearing the screen clears the terminal, and only a terminal.
  void cleared() override;
  // Ends the last line, so the output ends as a text file does.
  void finish();
  // Ends the open line now, without changing the output: the next line break
  // the console writes is then the one already given.
  void endLine();

  // Shows or replaces the status line (UTF-8); only when the status stream is a terminal.
  void showStatus(const std::string& line);
  void clearStatus();
  bool statusEnabled() const { return status_ != nullptr; }

 private:
  std::FILE* out_;
  std::FILE* status_;  // null unless a terminal
  bool terminal_;
  bool lineOpen_ = false;
  bool breakGiven_ = false;  // the next line break was already written
  size_t statusWidth_ = 0;
};

}  // namespace quern
