/*
 * Writes console text to a stream as UTF-8 and remembers whether the last line is still open, so
 * that finish() can end it.
 */
#include "platform/stream_backend.h"

#include <unistd.h>

#include "platform/cp866.h"

namespace quern {

StreamBackend::StreamBackend(std::FILE* out) : out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

void StreamBackend::printed(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;  // the console's CR LF is one line break here
    line += c;
  }
  // Text of carriage returns alone leaves lineOpen_ as it was, and back() needs a character.
  if (line.empty()) return;
  std::fputs(toUtf8(line).c_str(), out_);
  lineOpen_ = line.back() != '\n';
}

void StreamBackend::cleared() {
  if (terminal_) std::fputs("\033[H\033[2J", out_);
}

void StreamBackend::finish() {
  if (lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

}  // namespace quern
