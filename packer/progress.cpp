/*
 * Thins out progress calls per file: a new name restarts the delay, and an epoch shown_ means its
 * line has not appeared yet.
 */
#include "packer/progress.h"

#include <algorithm>

#include "platform/core/cp866.h"

namespace quern {

void ProgressLine::update(const std::string& file, const char* what, double fraction, Clock::time_point now) {
  if (!out_.statusEnabled()) return;
  if (file != file_) {
    file_ = file;
    started_ = now;
    shown_ = {};
  }
  // Calls at 0, 1000, 1100 and 1200 ms wait, show, skip and show.
  if (now - started_ < kDelay || (shown_ != Clock::time_point{} && now - shown_ < kInterval)) return;
  if (shown_ == Clock::time_point{} && beforeShowing_) beforeShowing_();
  shown_ = now;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  out_.showStatus(toUtf8(file) + "  " + what + " " + std::to_string(percent) + "%");
}

}  // namespace quern
