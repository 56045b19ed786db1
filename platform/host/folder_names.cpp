#include "platform/host/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <string_view>

namespace quern {
namespace {

uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

// File systems on which the kernel makes every change to a folder itself,
// so that a watch sees them all; on others (network, FUSE, overlays, cluster
// file systems) another machine or a lower layer may change names unseen.
bool changesAllSeen(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<uint32_t>(fs.f_type)) {
    case 0xEF53u:      // ext2, ext3, ext4
    case 0x58465342u:  // XFS
    case 0x9123683Eu:  // Btrfs
    case 0xF2F52010u:  // F2FS
    case 0x01021994u:  // tmpfs
      return true;
    default: return false;
  }
}

}  // namespace

FolderNames::~FolderNames() { stopWatching(); }

std::vector<bool> FolderNames::holds(const std::vector<std::string>& names) {
  if (++calls_ == 2) startWatching();
  if (watch_ >= 0 && !takeNotices()) stopWatching();
  std::vector<bool> there;
  there.reserve(names.size());
  for (const std::string& name : names)
    there.push_back((watch_ < 0 || mayBeThere_.contains(hashOf(name))) && lookUp(name));
  return there;
}

bool FolderNames::startWatching() {
  if (!changesAllSeen(fd_)) return false;
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0) return false;
  // Watched before it is listed: a change while it is listed is noticed too.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
  const int listing = ::inotify_add_watch(watch_, self.c_str(), changes) < 0
                          ? -1
                          : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listing < 0 ? nullptr : ::fdopendir(listing);
  if (d == nullptr) {
    if (listing >= 0) ::close(listing);
    stopWatching();
    return false;
  }
  errno = 0;
  while (const dirent* e = ::readdir(d)) mayBeThere_.insert(hashOf(e->d_name));
  const bool whole = errno == 0;
  ::closedir(d);
  if (!whole) stopWatching();
  return whole;
}

bool FolderNames::takeNotices() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(watch_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 && errno == EAGAIN;  // EAGAIN: none left
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Notices lost, or the watch gone (the folder removed, its file system unmounted).
      if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT)) return false;
      if (e->len > 0) mayBeThere_.insert(hashOf(e->name));
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    // Room left for the longest notice: the queue was empty then.
    if (static_cast<size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return true;
  }
}

void FolderNames::stopWatching() {
  if (watch_ >= 0) ::close(watch_);
  watch_ = -1;
  mayBeThere_.clear();
}

bool FolderNames::lookUp(const std::string& name) const {
  struct stat st {};
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace quern
