#include "platform/host/files.h"

#include <algorithm>

#include "platform/core/cp866.h"
#include "platform/host/dosname.h"

namespace quern {

DosFiles::Handle* DosFiles::find(int handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

int DosFiles::open(std::string_view name, int mode) {
  std::unique_ptr<File> file;
  OpenMode how;
  how.write = mode == kWrite || mode == kReadWrite;
  Status s = env_.open(hostPath(env_, name), how, &file);
  lastError_ = s.dosError();
  if (!s.isOk()) return -1;
  int h = next_++;
  handles_[h] = Handle{std::move(file), 0, how.write};
  return h;
}

int DosFiles::create(std::string_view name) {
  std::unique_ptr<File> file;
  OpenMode how;
  how.write = how.create = how.truncate = true;
  Status s = env_.open(hostPath(env_, name), how, &file);
  lastError_ = s.dosError();
  if (!s.isOk()) return -1;
  int h = next_++;
  handles_[h] = Handle{std::move(file), 0, true};
  return h;
}

bool DosFiles::close(int handle) {
  bool found = handles_.erase(handle) > 0;
  lastError_ = found ? 0 : 6;  // invalid handle
  return found;
}

int64_t DosFiles::read(int handle, std::string& buffer, int64_t n) {
  Handle* h = find(handle);
  if (h == nullptr || n <= 0) {
    lastError_ = h == nullptr ? 6 : 0;
    return 0;
  }
  if (static_cast<int64_t>(buffer.size()) < n) buffer.resize(static_cast<size_t>(n), ' ');
  size_t got = 0;
  Status s = h->file->read(static_cast<uint64_t>(h->position), buffer.data(), static_cast<size_t>(n), &got);
  lastError_ = s.dosError();
  h->position += static_cast<int64_t>(got);
  // A short read ends the file there, when it read something or stopped
  // where earlier reads found bytes (not after a seek past the end).
  uint64_t size = 0;
  if (s && got < static_cast<size_t>(n) && (got > 0 || h->position <= h->readTo) && h->file->size(&size)) {
    h->endRead = h->position;
    h->sizeThen = size;
  }
  h->readTo = std::max(h->readTo, h->position);
  return static_cast<int64_t>(got);
}

int64_t DosFiles::write(int handle, std::string_view data, int64_t n) {
  Handle* h = find(handle);
  if (h == nullptr || !h->writable || n <= 0) {
    lastError_ = h == nullptr ? 6 : h->writable ? 0 : 5;
    return 0;
  }
  n = std::min<int64_t>(n, static_cast<int64_t>(data.size()));
  Status s = h->file->write(static_cast<uint64_t>(h->position), data.data(), static_cast<size_t>(n));
  lastError_ = s.dosError();
  if (!s.isOk()) return 0;
  h->position += n;
  return n;
}

int64_t DosFiles::seek(int handle, int64_t offset, int origin) {
  Handle* h = find(handle);
  if (h == nullptr) {
    lastError_ = 6;
    return 0;
  }
  int64_t base = 0;
  if (origin == 1) {
    base = h->position;
  } else if (origin == 2) {
    uint64_t size = 0;
    if (Status s = h->file->size(&size); !s) {
      lastError_ = s.dosError();  // the position stays
      return h->position;
    }
    if (h->endRead >= 0 && size != h->sizeThen) h->endRead = -1;  // the file changed since
    base = h->endRead >= 0 ? h->endRead : static_cast<int64_t>(size);
  }
  int64_t target = base + offset;
  if (target < 0) {
    lastError_ = 25;  // seek error: the position stays
    return h->position;
  }
  lastError_ = 0;
  h->position = target;
  return target;
}

bool DosFiles::exists(std::string_view name) { return size(name).has_value(); }

std::optional<uint64_t> DosFiles::size(std::string_view name) {
  DirEntry e;
  bool there = false;
  const std::string path = hostPath(env_, name, &e, &there);
  if (path.empty() || isHiddenName(baseName(path)) || !there || !e.regular) return std::nullopt;
  return e.size;
}

std::vector<DirectoryEntry> DosFiles::directory(std::string_view mask) {
  std::string folder, pattern;
  splitDosName(mask, &folder, &pattern);
  if (pattern.empty()) pattern = "*.*";
  std::string dir = folder.empty() ? "." : hostPath(env_, folder);
  std::vector<DirEntry> entries;
  std::vector<DirectoryEntry> out;
  if (!env_.list(dir, &entries).isOk()) return out;
  for (const auto& e : entries) {
    if (!e.regular || isHiddenName(e.name)) continue;
    std::string name = hostNameToCp866(e.name);
    // A name with a control character or a wildcard names no file here: listed,
    // it would be offered and then fail to open.
    if (!namesAFile(name)) continue;
    if (matchesMask(name, pattern)) out.push_back({name, e.size, e.name});
  }
  return out;
}

bool DosFiles::erase(std::string_view name) {
  Status s = env_.remove(hostPath(env_, name));
  lastError_ = s.dosError();
  return s.isOk();
}

std::optional<uint64_t> DosFiles::eraseUnused(std::string_view folder, const std::string& hostName) {
  lastError_ = 2;  // file not found
  if (hostName.empty() || hostName == "." || hostName == ".." || hostName.find('/') != std::string::npos)
    return std::nullopt;
  std::string dir = folder.empty() ? "." : hostPath(env_, folder);
  if (dir.empty()) return std::nullopt;
  const std::string path = dir.back() == '/' ? dir + hostName : dir + "/" + hostName;
  DirEntry at;
  if (Status s = env_.linkStat(path, &at); !s) {
    lastError_ = s.dosError();
    return std::nullopt;
  }
  if (at.link) {
    // Only the link goes: what it leads to is not this folder's.
    Status s = env_.remove(path);
    lastError_ = s.dosError();
    if (!s) return std::nullopt;
    return at.size;
  }
  std::unique_ptr<File> file;
  OpenMode how;
  how.write = how.noFollow = true;
  if (!env_.open(path, how, &file).isOk()) {
    how.write = false;  // a read-only file may still be deleted from a writable folder
    if (Status s = env_.open(path, how, &file); !s) {
      lastError_ = s.dosError();
      return std::nullopt;
    }
  }
  // Held from here to the removal: a lock and a lease (no other open now, and
  // an open that comes waits); without leases here the locks alone decide.
  Status s = file->lock();
  if (s) {
    s = file->takeLease();
    if (s.code() == Status::Code::Unsupported) s = Status::ok();
  }
  // The name must still name the file that was locked, or another one would go.
  DirEntry now;
  if (s && (!env_.linkStat(path, &now).isOk() || now.link || (now.id.known() && !(now.id == file->id()))))
    s = Status::busy(path);
  uint64_t size = 0;
  if (s) s = file->size(&size);
  if (s) s = env_.remove(path);
  lastError_ = s.dosError();
  if (!s) return std::nullopt;
  return size;
}

}  // namespace quern
