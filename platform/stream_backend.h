// Presents the console as plain output lines: what the print operations write
// goes to a stream as UTF-8, so a report stays readable after the program ends
// and in a redirected log.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/console.h"

namespace quern {

class StreamBackend final : public ConsoleBackend {
 public:
  explicit StreamBackend(std::FILE* out);
  void printed(std::string_view text) override;
  // Clearing the screen clears the terminal, and only a terminal.
  void cleared() override;
  // Ends the last line, so the output ends as a text file does.
  void finish();

 private:
  std::FILE* out_;
  bool terminal_;
  bool lineOpen_ = false;
};

}  // namespace quern
