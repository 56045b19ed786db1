#include "platform/console/stream_backend.h"

#include <unistd.h>

#include "platform/core/cp866.h"

namespace quern {
namespace {

bool isTerminal(std::FILE* f) { return f != nullptr && ::isatty(::fileno(f)) == 1; }

size_t columns(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

StreamBackend::StreamBackend(std::FILE* out, std::FILE* status)
    : out_(out), status_(isTerminal(status) ? status : nullptr), terminal_(isTerminal(out)) {}

void StreamBackend::printed(std::string_view text) {
  clearStatus();
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;  // the console's CR LF is one line break here
    if (c == '\n' && breakGiven_) {
      breakGiven_ = false;
      continue;
    }
    breakGiven_ = false;
    line += c;
  }
  if (line.empty()) return;
  std::fputs(toUtf8(line).c_str(), out_);
  lineOpen_ = line.back() != '\n';
  // A person watching sees each report line as soon as it is known.
  if (terminal_ || status_ != nullptr) std::fflush(out_);
}

void StreamBackend::cleared() {
  if (terminal_) std::fputs("\033[H\033[2J", out_);
}

void StreamBackend::endLine() {
  if (!lineOpen_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  lineOpen_ = false;
  breakGiven_ = true;
}

void StreamBackend::finish() {
  clearStatus();
  if (lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

void StreamBackend::showStatus(const std::string& line) {
  if (status_ == nullptr) return;
  // On its own line, so that it never overwrites a report line on the same terminal.
  if (statusWidth_ == 0) endLine();
  size_t width = columns(line);
  std::fprintf(status_, "\r%s", line.c_str());
  if (width < statusWidth_) std::fprintf(status_, "%*s", static_cast<int>(statusWidth_ - width), "");
  statusWidth_ = std::max(statusWidth_, width);
  std::fflush(status_);
}

void StreamBackend::clearStatus() {
  if (status_ == nullptr || statusWidth_ == 0) return;
  std::fprintf(status_, "\r%*s\r", static_cast<int>(statusWidth_), "");
  std::fflush(status_);
  statusWidth_ = 0;
}

}  // namespace quern
