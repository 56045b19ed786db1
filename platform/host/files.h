// The file services of the system: DOS-style names, handles with a position,
// directory listings, existence and deletion, on top of the host Env.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/env.h"

namespace quern {

struct DirectoryEntry {
  std::string name;  // with extension, without folder; CP866
  uint64_t size = 0;
  std::string hostName;  // the name as the folder lists it
};

class DosFiles {
 public:
  explicit DosFiles(Env& env) : env_(env) {}

  enum Mode { kRead = 0, kWrite = 1, kReadWrite = 2 };
  // A handle (5 and up), or -1 when the open fails.
  int open(std::string_view name, int mode = kRead);
  int create(std::string_view name);  // empties an existing file
  bool close(int handle);             // an unusable handle fails quietly
  // Reads up to n bytes at the position into the front of buffer (which is
  // grown to n when shorter); returns the count read, 0 at the end or for an unusable handle.
  int64_t read(int handle, std::string& buffer, int64_t n);
  int64_t write(int handle, std::string_view data, int64_t n);
  // origin 0 start, 1 current, 2 end; returns the new position, 0 for an unusable handle.
  // The end is where a read last met it while the file's size stays what it
  // was then: a file whose size says more or less than it holds (the kernel's
  // /proc and /sys files) ends where its bytes do.
  int64_t seek(int handle, int64_t offset, int origin);
  int lastError() const { return lastError_; }  // DOS error code of the last operation

  // An ordinary file (not hidden, not a folder) of that name is there.
  bool exists(std::string_view name);
  // The size of the file `exists` finds under that name, or nothing when it finds none.
  std::optional<uint64_t> size(std::string_view name);
  // The ordinary files matching the mask ("*" and "?"), in the order the file
  // system returns them. The whole mask counts, however long.
  std::vector<DirectoryEntry> directory(std::string_view mask);
  bool erase(std::string_view name);
  // Deletes the entry `hostName` of the folder `folder`, as its listing gave
  // it (the name is never mapped again, so it cannot lead elsewhere): a
  // regular file only when no other program has it open or locked, as DOS
  // deletes only a file nobody has open; a symbolic link as the link, not
  // where it leads. The bytes freed, or nothing when the entry stays (in
  // use, or the folder does not allow it).
  std::optional<uint64_t> eraseUnused(std::string_view folder, const std::string& hostName);

  Env& env() { return env_; }

 private:
  struct Handle {
    std::unique_ptr<File> file;
    int64_t position = 0;
    bool writable = false;
    int64_t readTo = 0;     // the furthest byte a read has reached
    int64_t endRead = -1;   // where a read came up short on bytes it had seen, -1 when none has
    uint64_t sizeThen = 0;  // the size the file had then
  };
  Handle* find(int handle);

  Env& env_;
  std::map<int, Handle> handles_;
  int next_ = 5;
  int lastError_ = 0;
};

}  // namespace quern
