// The standard streams of the run: the report must reach its reader whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packer/packer.h"

namespace quern {

bool guardStandardStreams() {
  bool outputClosed = false;
  // Going upwards matters: open takes the lowest free number, so a closed stream is normally
  // refilled by open itself, and dup2 serves only when another number came back.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    if (fd == 1) outputClosed = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return outputClosed;
}

std::string reportLostBecause(bool outputWasClosed) {
  if (outputWasClosed) return "it was closed";
  // Cleared so that an older error is not named; a write that failed earlier may leave only the
  // stream's error flag.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return errno != 0 ? std::strerror(errno) : "a write failed";
  return "";
}

}  // namespace quern
