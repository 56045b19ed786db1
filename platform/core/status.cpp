#include "platform/core/status.h"

#include <cerrno>

namespace quern {

int Status::dosError() const {
  switch (code_) {
    case Code::Ok: return 0;
    case Code::NotFound: return 2;   // file not found
    case Code::Busy: return 32;      // sharing violation: in use by another program
    case Code::DiskFull: return 39;  // disk full
    case Code::IoError: return osError_ == EACCES || osError_ == EPERM || osError_ == EROFS ? 5 : 29;
    case Code::Corruption:
    case Code::Unsupported:
    case Code::Invalid: return 0;
  }
  return 0;
}

}  // namespace quern
