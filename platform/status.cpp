/*
 * Turns a status into a DOS error number for callers that expect one, and into a one-line text for
 * people.
 */
#include "platform/status.h"

#include <cerrno>

namespace quern {

int Status::dosError() const {
  switch (code_) {
    case Code::Ok: return 0;
    case Code::NotFound: return 2;   // file not found
    case Code::Busy: return 32;      // sharing violation: in use by another program
    case Code::DiskFull: return 39;  // disk full
    // A refused permission or a read-only file system gives 5, other I/O errors 29.
    case Code::IoError: return osError_ == EACCES || osError_ == EPERM || osError_ == EROFS ? 5 : 29;
    case Code::Corruption:
    case Code::Unsupported:
    case Code::Invalid: return 0;
  }
  return 0;
}

std::string Status::toString() const {
  // Indexed by the value of code_, so the order must follow that of Code.
  static const char* const names[] = {"ok", "not found", "busy", "disk full", "I/O error", "corruption", "unsupported", "invalid"};
  std::string s = names[static_cast<int>(code_)];
  if (!file_.empty()) s += ": " + file_;
  if (!what_.empty()) s += ": " + what_;
  if (osError_ != 0) s += " (errno " + std::to_string(osError_) + ")";
  return s;
}

}  // namespace quern
