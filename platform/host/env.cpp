#include "platform/host/env.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/background_io.h"
#include "platform/host/dosname.h"
#include "platform/host/folder_names.h"

namespace quern {

Status statusFromErrno(const std::string& path, int err, const char* what) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return Status::notFound(path, err);
    case ENOSPC:
    case EDQUOT: return Status::diskFull(path, err);
    case EWOULDBLOCK: return Status::busy(path, err);
    default: return Status::ioError(path, err, what);
  }
}

namespace {

// A full disk may only be waiting for the blocks of replaced files still
// being closed: once they are freed, the call that met it is tried again.
// The error stays in errno when it is not.
bool freedSpace(int err) {
  const bool freed = (err == ENOSPC || err == EDQUOT) && finishBackgroundCloses();
  errno = err;
  return freed;
}

// A lease break is announced with SIGIO, which would end the program; the
// engine asks for breaks itself (leaseBroken), so the signal is not needed.
void ignoreLeaseSignal() {
  static const bool done = [] {
    struct sigaction now {};
    if (::sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) std::signal(SIGIO, SIG_IGN);
    return true;
  }();
  (void)done;
}

// What a lease cannot see on the file system of `fd`: its kind when the
// kernel does not see every open of its files, or nullptr.
const char* opensUnseen(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return nullptr;
  switch (static_cast<uint32_t>(fs.f_type)) {
    case 0x65735546u: return "a FUSE file system, whose other openers the kernel does not see";
    case 0x6969u: return "an NFS file system, whose other openers the kernel does not see";
    case 0xFF534D42u:
    case 0xFE534D42u:
    case 0x517Bu: return "an SMB file system, whose other openers the kernel does not see";
    case 0x01021997u: return "a 9p file system, whose other openers the kernel does not see";
    default: return nullptr;
  }
}

// The NUL-separated names a list call gives (`size` is its answer to an empty buffer).
template <class List>
std::vector<std::string> attributeNames(ssize_t size, List list) {
  std::vector<std::string> names;
  if (size <= 0) return names;
  std::string buffer(static_cast<size_t>(size), '\0');
  const ssize_t got = list(buffer.data(), buffer.size());
  for (size_t at = 0; got > 0 && at < static_cast<size_t>(got);) {
    const size_t end = buffer.find('\0', at);
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

class PosixFile final : public File {
 public:
  // `id` is the file the descriptor has open, which stays the same for its life.
  PosixFile(int fd, std::string path, bool writable, FileId id)
      : fd_(fd), path_(std::move(path)), writable_(writable), id_(id) {}
  ~PosixFile() override {
    waitForWritebacks(pendingWritebacks_);
    ::close(fd_);
  }

  Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    if (direct_) setDirect(false);
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
      ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return statusFromErrno(path_, errno, "read");
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::ok();
  }

  Status write(uint64_t offset, const void* data, size_t n) override {
    if (direct_) setDirect(false);
    return writeAll(offset, data, n);
  }

  Status writeDirect(uint64_t offset, const void* data, size_t n) override {
    // The flag is the open file's: not another descriptor, whose open would
    // break this process's own lease on the file. The calls that need the
    // cache take it off again.
    if (!direct_ && !setDirect(true)) return Status::unsupported(path_, "no direct writes");
    Status s = writeAll(offset, data, n);
    // The file system wants another alignment: the same bytes go through the cache.
    if (s.osError() == EINVAL) return Status::unsupported(path_, "no direct writes of this alignment");
    return s;
  }

  Status size(uint64_t* bytes) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return statusFromErrno(path_, errno, "stat");
    *bytes = static_cast<uint64_t>(st.st_size);
    return Status::ok();
  }

  Status truncate(uint64_t bytes) override {
    if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) return statusFromErrno(path_, errno, "truncate");
    return Status::ok();
  }

  Status sync() override {
    // fsync, not fdatasync: the modification time must be durable too, since
    // recovery compares it with the one an intent record wrote down.
    if (::fsync(fd_) != 0) return statusFromErrno(path_, errno, "sync");
    return Status::ok();
  }

  void startWriteback(uint64_t offset, uint64_t n) override {
    startWritebackInBackground(fd_, offset, n, pendingWritebacks_);
  }

  void dropCached(uint64_t offset, uint64_t n) override {
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), POSIX_FADV_DONTNEED);
  }

  Status lock() override {
    // flock locks belong to the open file description, so two opens in one
    // process exclude each other just as two processes do.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return statusFromErrno(path_, errno, "lock");
    // A lock over the whole file of the same kind conflicts with the POSIX
    // record locks (lockf, fcntl) that other programs take around their writes.
    struct flock whole {};
    whole.l_type = writable_ ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &whole) != 0) {
      const int err = errno;
      ::flock(fd_, LOCK_UN);
      return err == EAGAIN || err == EACCES ? Status::busy(path_, err) : statusFromErrno(path_, err, "lock");
    }
    return Status::ok();
  }

  Status takeLease() override {
    // Through FUSE or a network file system the kernel does not see the
    // other openers (the daemon or the server is the only one), so a lease
    // there would prove nothing: no lease, as where there are none.
    // The file system under a descriptor never changes: asked once.
    if (!unseenAsked_) {
      unseen_ = opensUnseen(fd_);
      unseenAsked_ = true;
    }
    if (unseen_ != nullptr) return Status::unsupported(path_, unseen_);
    ignoreLeaseSignal();
    if (::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0) {
      leased_ = true;
      return Status::ok();
    }
    const int err = errno;
    if (err == EAGAIN) return Status::busy(path_, err);
    return Status::unsupported(path_, std::strerror(err));
  }

  bool leaseBroken() override { return leased_ && ::fcntl(fd_, F_GETLEASE) != F_WRLCK; }

  Status setAccess(uint32_t mode, uint32_t owner, uint32_t group) override {
    // The owner first: a change of owner may clear set-id bits that the mode then restores.
    if (::fchown(fd_, owner, group) != 0 && errno != EPERM) return statusFromErrno(path_, errno, "chown");
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return statusFromErrno(path_, errno, "chmod");
    return Status::ok();
  }

  void copyAttributesOf(const std::string& path) override {
    const std::vector<std::string> theirs = attributeNames(
        ::listxattr(path.c_str(), nullptr, 0), [&](char* b, size_t n) { return ::listxattr(path.c_str(), b, n); });
    for (const std::string& name : theirs) {
      std::string value(static_cast<size_t>(std::max<ssize_t>(::getxattr(path.c_str(), name.c_str(), nullptr, 0), 0)),
                        '\0');
      const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (got >= 0) ::fsetxattr(fd_, name.c_str(), value.data(), static_cast<size_t>(got), 0);
    }
    for (const std::string& name :
         attributeNames(::flistxattr(fd_, nullptr, 0), [&](char*b, size_t n) { return ::flistxattr(fd_, b, n); }))
      if (std::find(theirs.begin(), theirs.end(), name) == theirs.end()) ::fremovexattr(fd_, name.c_str());
  }

  void releaseLease() override {
    if (!leased_) return;
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    leased_ = false;
  }

  const std::string& path() const override { return path_; }

  FileId id() override { return id_; }

 private:
  bool setDirect(bool on) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) != 0) return false;
    direct_ = on;
    return true;
  }

  Status writeAll(uint64_t offset, const void* data, size_t n) {
    size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < n) {
      ssize_t w = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (w < 0) {
        const int err = errno;
        if (err == EINTR || freedSpace(err)) continue;
        return statusFromErrno(path_, err, "write");
      }
      done += static_cast<size_t>(w);
    }
    return Status::ok();
  }

  int fd_;
  std::string path_;
  bool writable_;
  FileId id_;
  bool leased_ = false;
  bool unseenAsked_ = false;
  const char* unseen_ = nullptr;  // what a lease cannot see here (opensUnseen)
  bool direct_ = false;  // O_DIRECT is on: since the last writeDirect, until a call that needs the cache
  std::atomic<int> pendingWritebacks_{0};  // started beside the run and not yet sent: the descriptor stays
};

// A file system without the flags of renameat2 (or a kernel without the call).
Status renameRefused(const std::string& path, const char* what) {
  const int err = errno;
  if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) return Status::unsupported(path, std::strerror(err));
  return statusFromErrno(path, err, what);
}

void describe(const std::string& path, const struct stat& st, DirEntry* entry) {
  entry->name = baseName(path);
  entry->regular = S_ISREG(st.st_mode);
  entry->link = S_ISLNK(st.st_mode);
  entry->size = static_cast<uint64_t>(st.st_size);
  entry->id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  entry->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  entry->mode = static_cast<uint32_t>(st.st_mode & 07777);
  entry->owner = st.st_uid;
  entry->group = st.st_gid;
}

// Opens `name` relative to the folder `at` (AT_FDCWD: the current one);
// `path` is how the file is named in messages and listings.
Status openAt(int at, const char* name, const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // O_NONBLOCK: a FIFO or device is not waited for, and a file under
  // another program's lease answers at once (Busy) instead of holding us.
  // A truncation waits for the check below: it would empty a FIFO's or
  // device's data, so it is done only on a regular file.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (mode.write ? O_RDWR : O_RDONLY);
  if (mode.create) flags |= O_CREAT;
  if (mode.exclusive) flags |= O_EXCL;
  if (mode.noFollow) flags |= O_NOFOLLOW;
  int fd = ::openat(at, name, flags, 0644);
  if (fd < 0 && mode.create && freedSpace(errno)) fd = ::openat(at, name, flags, 0644);
  if (fd < 0) return statusFromErrno(path, errno, "open");
  if (mode.create) nameAdded(nullptr, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::notFound(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  if (mode.truncate && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return statusFromErrno(path, err, "truncate");
  }
  *file = std::make_unique<PosixFile>(fd, path, mode.write,
                                      FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  return Status::ok();
}

// The renames of the host, between names relative to two folders.
Status renameAt(int fromAt, const std::string& from, const std::string& fromPath, int toAt, const std::string& to,
                const std::string& toPath) {
  int rc = ::renameat(fromAt, from.c_str(), toAt, to.c_str());
  if (rc != 0 && freedSpace(errno)) rc = ::renameat(fromAt, from.c_str(), toAt, to.c_str());
  if (rc != 0) return statusFromErrno(fromPath, errno, "rename");
  nameRemoved(nullptr, fromPath);
  nameAdded(nullptr, toPath);
  return Status::ok();
}

Status exchangeAt(int aAt, const std::string& a, const std::string& aPath, int bAt, const std::string& b) {
  if (::renameat2(aAt, a.c_str(), bAt, b.c_str(), RENAME_EXCHANGE) != 0) return renameRefused(aPath, "exchange");
  return Status::ok();
}

Status renameNoReplaceAt(int fromAt, const std::string& from, const std::string& fromPath, int toAt,
                         const std::string& to, const std::string& toPath) {
  if (::renameat2(fromAt, from.c_str(), toAt, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return Status::busy(toPath, EEXIST);
    return renameRefused(fromPath, "rename");
  }
  nameRemoved(nullptr, fromPath);
  nameAdded(nullptr, toPath);
  return Status::ok();
}

Status removeAt(int at, const std::string& name, const std::string& path) {
  if (::unlinkat(at, name.c_str(), 0) != 0) return statusFromErrno(path, errno, "remove");
  nameRemoved(nullptr, path);
  return Status::ok();
}

Status statAt(int at, const std::string& name, const std::string& path, int flags, DirEntry* entry) {
  struct stat st {};
  if (::fstatat(at, name.c_str(), &st, flags) != 0) return statusFromErrno(path, errno, "stat");
  describe(path, st, entry);
  return Status::ok();
}

// A name of a folder, never a path: one with a '/' (or "." or "..") would
// leave the folder the descriptor holds.
bool plainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// A folder's descriptor, shared by the Folders that reach it, and which
// folder it holds (a descriptor's folder never changes).
struct FolderHandle {
  int fd = -1;
  FileId id;
  std::unique_ptr<FolderNames> names;  // made when first asked
  ~FolderHandle() {
    names.reset();
    if (fd >= 0) ::close(fd);
  }
};

// Opens the folder `dir` component by component from the root of its
// resolved path without following any link: a component swapped for a link
// after the path was resolved makes the open fail instead of leading elsewhere.
Status openFolderHandle(const std::string& dir, std::shared_ptr<FolderHandle>* out) {
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return statusFromErrno(dir, errno, "open folder");
  const std::string resolved = real;
  std::free(real);
  auto handle = std::make_shared<FolderHandle>();
  handle->fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (handle->fd < 0) return statusFromErrno(dir, errno, "open folder");
  size_t at = 1;
  while (at < resolved.size()) {
    size_t end = resolved.find('/', at);
    if (end == std::string::npos) end = resolved.size();
    const std::string part = resolved.substr(at, end - at);
    at = end + 1;
    // The last one is opened for reading, so that it can be synced.
    const int flags = (at > resolved.size() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int next = ::openat(handle->fd, part.c_str(), flags);
    const int err = errno;
    ::close(handle->fd);
    handle->fd = next;
    if (next < 0) return statusFromErrno(dir, err == ELOOP ? ENOTDIR : err, "open folder");
  }
  if (resolved == "/") {
    ::close(handle->fd);
    handle->fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle->fd < 0) return statusFromErrno(dir, errno, "open folder");
  }
  struct stat st {};
  if (::fstat(handle->fd, &st) != 0) return statusFromErrno(dir, errno, "open folder");
  handle->id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  *out = std::move(handle);
  return Status::ok();
}

// Whether `dir`, links followed, names the folder `handle` holds: then
// opening it again would reach that same folder.
bool stillNamedBy(const FolderHandle& handle, const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} == handle.id;
}

// A folder held by its descriptor: nothing after the open resolves the path again.
class PosixFolder final : public Folder {
 public:
  PosixFolder(std::shared_ptr<FolderHandle> handle, std::string dir)
      : handle_(std::move(handle)), fd_(handle_->fd), dir_(std::move(dir)) {}

  Status open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    if (!plainName(name)) return Status::invalid(path(name), "not a name in the folder");
    return openAt(fd_, name.c_str(), path(name), mode, file);
  }
  Status remove(const std::string& name) override {
    if (!plainName(name)) return Status::invalid(path(name), "not a name in the folder");
    return removeAt(fd_, name, path(name));
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (!plainName(from) || !plainName(to)) return Status::invalid(path(from), "not a name in the folder");
    return renameAt(fd_, from, path(from), fd_, to, path(to));
  }
  Status exchange(const std::string& a, const std::string& b) override {
    if (!plainName(a) || !plainName(b)) return Status::invalid(path(a), "not a name in the folder");
    return exchangeAt(fd_, a, path(a), fd_, b);
  }
  Status renameNoReplace(const std::string& from, const std::string& to) override {
    if (!plainName(from) || !plainName(to)) return Status::invalid(path(from), "not a name in the folder");
    return renameNoReplaceAt(fd_, from, path(from), fd_, to, path(to));
  }
  Status stat(const std::string& name, DirEntry* entry) override {
    if (!plainName(name)) return Status::invalid(path(name), "not a name in the folder");
    return statAt(fd_, name, path(name), 0, entry);
  }
  Status linkStat(const std::string& name, DirEntry* entry) override {
    if (!plainName(name)) return Status::invalid(path(name), "not a name in the folder");
    return statAt(fd_, name, path(name), AT_SYMLINK_NOFOLLOW, entry);
  }
  std::vector<bool> holds(const std::vector<std::string>& names) override {
    if (!handle_->names) handle_->names = std::make_unique<FolderNames>(fd_);
    std::vector<bool> there = handle_->names->holds(names);
    for (size_t i = 0; i < names.size(); ++i) there[i] = there[i] && plainName(names[i]);
    return there;
  }
  Status sync() override {
    if (::fsync(fd_) != 0) return statusFromErrno(dir_, errno, "sync folder");
    return Status::ok();
  }
  const std::string& dir() const override { return dir_; }

 private:
  std::shared_ptr<FolderHandle> handle_;
  int fd_;
  std::string dir_;
};

class PosixEnv final : public Env {
 public:
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return openAt(AT_FDCWD, path.c_str(), path, mode, file);
  }

  Status openFolder(const std::string& dir, std::unique_ptr<Folder>* folder) override {
    const std::string name = dir.empty() ? "." : dir;
    // The tables of one folder, opened one after another, share its
    // descriptor while one of them holds it and the name still leads there;
    // otherwise the folder is opened again, from the root.
    std::shared_ptr<FolderHandle> handle = lastFolder_.lock();
    if (!handle || name != lastFolderName_ || !stillNamedBy(*handle, name)) {
      if (Status s = openFolderHandle(name, &handle); !s) return s;
      lastFolder_ = handle;
      lastFolderName_ = name;
    }
    *folder = std::make_unique<PosixFolder>(std::move(handle), name);
    return Status::ok();
  }

  Status remove(const std::string& path) override { return removeAt(AT_FDCWD, path, path); }

  Status rename(const std::string& from, const std::string& to) override {
    return renameAt(AT_FDCWD, from, from, AT_FDCWD, to, to);
  }

  Status exchange(const std::string& a, const std::string& b) override {
    return exchangeAt(AT_FDCWD, a, a, AT_FDCWD, b);
  }

  Status renameNoReplace(const std::string& from, const std::string& to) override {
    return renameNoReplaceAt(AT_FDCWD, from, from, AT_FDCWD, to, to);
  }

  Status syncDir(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return statusFromErrno(dir, errno, "open folder");
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return statusFromErrno(dir, err, "sync folder");
    return Status::ok();
  }

  Status list(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return statusFromErrno(dir, errno, "list");
    int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      DirEntry entry;
      entry.name = name;
      struct stat st {};
      entry.link = e->d_type == DT_LNK;
      if (e->d_type == DT_UNKNOWN && ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        entry.link = S_ISLNK(st.st_mode);
      if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
        entry.regular = S_ISREG(st.st_mode);
        entry.size = static_cast<uint64_t>(st.st_size);
        entry.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
      }
      entries->push_back(std::move(entry));
    }
    ::closedir(d);
    return Status::ok();
  }

  Status stat(const std::string& path, DirEntry* entry) override { return statAt(AT_FDCWD, path, path, 0, entry); }

  Status linkStat(const std::string& path, DirEntry* entry) override {
    return statAt(AT_FDCWD, path, path, AT_SYMLINK_NOFOLLOW, entry);
  }

  std::string realPath(const std::string& path) override {
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string resolved = real;
    std::free(real);
    return resolved;
  }

  std::string linkTarget(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string target = real;
    std::free(real);
    return target;
  }

  void closeLater(std::unique_ptr<File> file) override { closeInBackground(std::move(file)); }
  void finishClosing() override { finishBackgroundCloses(); }

  std::string currentDir() override {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return ".";
    return buf;
  }

 private:
  // The folder opened last, as named then; not kept open by this alone.
  std::weak_ptr<FolderHandle> lastFolder_;
  std::string lastFolderName_;
};

// The folder of an Env that has no descriptors of its own: each call goes
// to the Env by path.
class PathFolder final : public Folder {
 public:
  PathFolder(Env& env, std::string dir) : env_(env), dir_(std::move(dir)) {}
  Status open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) override {
    return env_.open(path(name), mode, file);
  }
  Status remove(const std::string& name) override { return env_.remove(path(name)); }
  Status rename(const std::string& from, const std::string& to) override { return env_.rename(path(from), path(to)); }
  Status exchange(const std::string& a, const std::string& b) override { return env_.exchange(path(a), path(b)); }
  Status renameNoReplace(const std::string& from, const std::string& to) override {
    return env_.renameNoReplace(path(from), path(to));
  }
  Status stat(const std::string& name, DirEntry* entry) override { return env_.stat(path(name), entry); }
  Status linkStat(const std::string& name, DirEntry* entry) override { return env_.linkStat(path(name), entry); }
  Status sync() override { return env_.syncDir(dir_); }
  const std::string& dir() const override { return dir_; }

 private:
  Env& env_;
  std::string dir_;
};

}  // namespace

Env::~Env() { forgetListings(this); }

Status Env::openFolder(const std::string& dir, std::unique_ptr<Folder>* folder) {
  *folder = std::make_unique<PathFolder>(*this, dir);
  return Status::ok();
}

std::vector<bool> Folder::holds(const std::vector<std::string>& names) {
  std::vector<bool> there;
  for (const std::string& name : names) {
    DirEntry e;
    there.push_back(linkStat(name, &e).isOk());
  }
  return there;
}

Env& hostEnv() {
  static PosixEnv env;
  return env;
}

bool isRegularFile(Env& env, const std::string& path) {
  DirEntry e;
  return env.stat(path, &e).isOk() && e.regular;
}

std::string parentDir(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace quern
