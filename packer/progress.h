// Progress of long work as a status line: quiet for tables done within about a
// second, then a few updates a second with the file and the percentage done.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/console/stream_backend.h"

namespace quern {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressLine(StreamBackend& out) : out_(out) {}
  // From the engine's observer: the file worked on, what is done, the fraction done.
  void update(const std::string& file, const char* what, double fraction, Clock::time_point now = Clock::now());
  // Called before the line first shows a file: what waits to be printed goes first.
  void setBeforeShowing(std::function<void()> hook) { beforeShowing_ = std::move(hook); }

  static constexpr auto kDelay = std::chrono::seconds(1);
  static constexpr auto kInterval = std::chrono::milliseconds(200);

 private:
  StreamBackend& out_;
  std::string file_;
  Clock::time_point started_{};
  Clock::time_point shown_{};
  std::function<void()> beforeShowing_;
};

}  // namespace quern
