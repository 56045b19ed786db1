// The host file system, reached only through this interface so that tests can
// wrap it (fault injection) and the rest of the system never calls the OS directly.
// Paths here are host paths (UTF-8, '/'-separated); DOS-style names are mapped
// onto them by dosname.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace quern {

// Which file a name or an open handle denotes (device and inode on the host).
// Lock protocols compare the file they locked with the file a name now names.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known() const { return device != 0 || inode != 0; }
  friend bool operator==(const FileId&, const FileId&) = default;
};

// An open file with positional access. The system's order is single-threaded:
// the one exception is a stream's second thread (table/rewrite/stream_io.h),
// which reads a file while its owner reads it too, or is the only one that
// writes a file while it writes; read, write and writeDirect must allow that.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got is the count read (short only at the end of the file).
  virtual Status read(uint64_t offset, void* buffer, size_t n, size_t* got) = 0;
  // Writes all n bytes at offset or fails.
  virtual Status write(uint64_t offset, const void* data, size_t n) = 0;
  // Writes as write() does, past the system's cache, where it can: offset, n
  // and data aligned to kDirectAlign. Unsupported where it cannot (the
  // caller then uses write(), the bytes being the same).
  static constexpr size_t kDirectAlign = 4096;
  virtual Status writeDirect(uint64_t /*offset*/, const void* /*data*/, size_t /*n*/) {
    return Status::unsupported(path(), "no direct writes");
  }
  virtual Status size(uint64_t* bytes) = 0;
  virtual Status truncate(uint64_t bytes) = 0;
  // Makes everything written so far durable.
  virtual Status sync() = 0;
  // A hint: start writing these bytes to the device now, without waiting, so
  // that a later sync finds less to do. Durability still needs sync().
  virtual void startWriteback(uint64_t /*offset*/, uint64_t /*n*/) {}
  // A hint: the system may forget its cached copy of these bytes now (a file
  // read through that is about to be replaced), so that freeing them is not
  // left to the file's last close. A later read of them is still right, only
  // slower: it goes to the device.
  virtual void dropCached(uint64_t /*offset*/, uint64_t /*n*/) {}
  // Takes an exclusive advisory lock without waiting; Busy when another process holds it.
  // The lock lasts until the file is closed.
  virtual Status lock() = 0;
  // A lease: granted only while no other process has the file open, and a
  // later open by another process waits until it is given up. Busy when
  // another process has the file open; Unsupported when no lease can be had
  // here (not the file's owner, a file system without leases).
  virtual Status takeLease() { return Status::unsupported(path(), "no leases"); }
  // Another process asked to open the file since the lease was taken (or the
  // system took the lease back). False without a lease.
  virtual bool leaseBroken() { return false; }
  virtual void releaseLease() {}
  // Gives the file these permission bits and, where the system allows it,
  // this owner and group (a file that replaces another keeps its access).
  virtual Status setAccess(uint32_t /*mode*/, uint32_t /*owner*/, uint32_t /*group*/) { return Status::ok(); }
  // Gives the file the extended attributes of the file at `path` (its ACL
  // among them) and drops those that file lacks (an ACL inherited from the
  // folder), so that access is what it was there. Attributes the system
  // refuses to copy are passed over.
  virtual void copyAttributesOf(const std::string& /*path*/) {}
  virtual const std::string& path() const = 0;
  // The file this handle has open; unknown ({}) when the Env cannot tell.
  virtual FileId id() { return {}; }
};

struct OpenMode {
  bool write = false;
  bool create = false;     // create when missing
  bool truncate = false;   // empty an existing file
  bool exclusive = false;  // with create: fail when the file exists
  bool noFollow = false;   // a symbolic link at the name is not followed (the open fails)
};

struct DirEntry {
  std::string name;  // without folder
  uint64_t size = 0;
  bool regular = false;    // an ordinary file (not a folder, device, ...)
  FileId id;               // unknown ({}) when the Env cannot tell
  int64_t modifiedNs = 0;  // last modification, nanoseconds since 1970; filled by stat()
  uint32_t mode = 0;       // permission bits; filled by stat()
  uint32_t owner = 0, group = 0;
  bool link = false;  // a symbolic link (filled by linkStat)
};

// A file as it is now: which file, how long, when last changed. Two equal
// stamps of one name mean nobody changed the file in between.
struct FileStamp {
  FileId id;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
inline FileStamp stampOf(const DirEntry& e) { return {e.id, e.size, e.modifiedNs}; }

// A folder opened once: every name below is reached through it, never by
// the folder's path again, so a folder renamed or swapped for a symbolic link
// meanwhile cannot lead a later call elsewhere. Names are plain names in the
// folder (no '/'); each call means what the Env's call of the same name does.
class Folder {
 public:
  virtual ~Folder() = default;
  virtual Status open(const std::string& name, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual Status remove(const std::string& name) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status exchange(const std::string& a, const std::string& b) = 0;
  virtual Status renameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual Status stat(const std::string& name, DirEntry* entry) = 0;
  virtual Status linkStat(const std::string& name, DirEntry* entry) = 0;
  // Whether each name is in the folder now, as linkStat finds it: there[i]
  // for names[i]. For names that are almost never there, asked for each of
  // many tables of the folder: the host's answers them from one watched
  // listing where it can; this default asks linkStat for each in turn.
  virtual std::vector<bool> holds(const std::vector<std::string>& names);
  // Makes the folder's names durable.
  virtual Status sync() = 0;
  // The folder as it was named when opened, and a name in it, for messages
  // and for what an Env keeps by path.
  virtual const std::string& dir() const = 0;
  std::string path(const std::string& name) const { return dir() == "/" ? "/" + name : dir() + "/" + name; }
};

class Env {
 public:
  virtual ~Env();
  // Opens the folder `dir` for the calls of Folder. The host's opens it by
  // descriptor, following no symbolic link once its path is resolved; this
  // default one forwards every call to this Env by path (a view that
  // changes nothing, a test's Env), so such Envs see the same calls as ever.
  virtual Status openFolder(const std::string& dir, std::unique_ptr<Folder>* folder);
  // Opens regular files only, without waiting for anything (another
  // program's lease, a FIFO's writer): anything else is NotFound.
  virtual Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Replaces `to` atomically when it exists.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Swaps the files of two names in one step (both must exist), so that the
  // file swapped out can be looked at and swapped back. Unsupported where the
  // file system cannot.
  virtual Status exchange(const std::string& a, const std::string& /*b*/) {
    return Status::unsupported(a, "no exchange of names here");
  }
  // Renames only while nothing has the name `to`: Busy when it is taken;
  // Unsupported where the file system cannot tell in one step.
  virtual Status renameNoReplace(const std::string& from, const std::string& /*to*/) {
    return Status::unsupported(from, "no rename that keeps an existing name here");
  }
  // Makes the names in a folder (creations, renames, removals) durable.
  virtual Status syncDir(const std::string& dir) = 0;
  // Entries in the order the file system returns them; NotFound when the folder is missing.
  virtual Status list(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  // Size and kind of one path; NotFound when missing.
  virtual Status stat(const std::string& path, DirEntry* entry) = 0;
  virtual std::string currentDir() = 0;
  // The file a symbolic link at `path` leads to, as a path without links; the
  // path itself when it is no link.
  virtual std::string linkTarget(const std::string& path) { return path; }
  // Like stat, but a symbolic link at `path` is described as itself (`link`, its own size).
  virtual Status linkStat(const std::string& path, DirEntry* entry) { return stat(path, entry); }
  // The path with every symbolic link and "." or ".." resolved; "" when it cannot be resolved.
  virtual std::string realPath(const std::string& path) { return path; }
  // Closes a handle the run no longer needs (a replaced file, its name
  // already gone). Closing the last handle frees the file's blocks, which can
  // wait for the device; the host does that beside the run's next work.
  virtual void closeLater(std::unique_ptr<File> file) { file.reset(); }
  // Waits until every handle given to closeLater is closed.
  virtual void finishClosing() {}
};

// The real file system of the host.
Env& hostEnv();
// The status a host call that failed with `err` answers.
Status statusFromErrno(const std::string& path, int err, const char* what);

// Small helpers on top of Env.
bool isRegularFile(Env& env, const std::string& path);
std::string parentDir(const std::string& path);  // "." when the path has no folder
std::string baseName(const std::string& path);

}  // namespace quern
