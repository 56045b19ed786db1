// An Env whose files live in memory, for fuzzing: fast, and a hostile input
// cannot reach the disk. Folders exist implicitly above every file.
#pragma once

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/env.h"

namespace quern::fuzz {

// Keeps each file as a shared Node in a map keyed by full path, and open() hands out MemFile
// handles that share that Node. Path operations change only the map, while reads, writes and locks
// go through the handle to the Node. A handle therefore keeps working on its bytes after the path
// is removed, renamed or replaced by put(). Folders have no entries of their own: list() and
// stat() derive them from path prefixes.
class MemEnv final : public Env {
 public:
  struct Node {
    std::string data;
    // The address of the MemFile holding the lock, null when free; it is only compared, never
    // dereferenced.
    const void* lockedBy = nullptr;
  };

  // Installs a fresh Node even when the path exists, so handles already open keep the old contents
  // and the old identity.
  void put(const std::string& path, std::string data) { files_[path] = std::make_shared<Node>(Node{std::move(data)}); }
  // Null when the path is absent; otherwise the pointer refers to the live data, so it must not be
  // kept past removal or replacement of the file.
  const std::string* get(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second->data;
  }
  // The map's key order makes the result sorted, so two runs' folders can be compared directly.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : files_) out.push_back(k);
    return out;
  }

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    auto it = files_.find(path);
    if (it == files_.end()) {
      if (!mode.create) return Status::notFound(path, ENOENT);
      it = files_.emplace(path, std::make_shared<Node>()).first;
    } else if (mode.create && mode.exclusive) {
      return Status::ioError(path, EEXIST, "exists");
    }
    // Clears the shared data, so other handles open on this file see it empty too.
    if (mode.truncate) it->second->data.clear();
    *file = std::make_unique<MemFile>(it->second, path);
    return Status::ok();
  }
  Status remove(const std::string& path) override {
    return files_.erase(path) != 0 ? Status::ok() : Status::notFound(path, ENOENT);
  }
  // An existing target is replaced, and the Node moves unchanged, so its id and any lock go with
  // it.
  Status rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return Status::notFound(from, ENOENT);
    auto node = it->second;
    files_.erase(it);
    files_[to] = node;
    return Status::ok();
  }
  Status syncDir(const std::string&) override { return Status::ok(); }
  Status list(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    // With the slash, "/mem" matches "/mem/T.DBF" but not "/memo"; a further slash after the
    // prefix marks a deeper file, which is left out.
    const std::string prefix = dir == "/" ? "/" : dir + "/";
    for (const auto& [k, v] : files_)
      if (k.compare(0, prefix.size(), prefix) == 0 && k.find('/', prefix.size()) == std::string::npos)
        entries->push_back({k.substr(prefix.size()), v->data.size(), true, id(v.get())});
    return Status::ok();
  }
  Status stat(const std::string& path, DirEntry* entry) override {
    if (auto it = files_.find(path); it != files_.end()) {
      *entry = {baseName(path), it->second->data.size(), true, id(it->second.get())};
      return Status::ok();
    }
    const std::string prefix = path == "/" ? "/" : path + "/";
    for (const auto& [k, v] : files_)
      if (k.compare(0, prefix.size(), prefix) == 0) {
        *entry = {baseName(path), 0, false, {}};
        return Status::ok();
      }
    return Status::notFound(path, ENOENT);
  }
  std::string currentDir() override { return "/mem"; }

 private:
  static FileId id(const Node* n) { return {1, reinterpret_cast<uintptr_t>(n)}; }

  class MemFile final : public File {
   public:
    MemFile(std::shared_ptr<Node> node, std::string path) : node_(std::move(node)), path_(std::move(path)) {}
    // Closing the handle is what releases its lock; a lock held by another handle stays.
    ~MemFile() override {
      if (node_->lockedBy == this) node_->lockedBy = nullptr;
    }
    // A short read is still ok: with 10 bytes stored, 4 asked at offset 8 give 2, and at offset 10
    // give 0.
    Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
      const std::string& d = node_->data;
      *got = offset >= d.size() ? 0 : std::min<uint64_t>(n, d.size() - offset);
      if (*got) std::copy_n(d.data() + offset, *got, static_cast<char*>(buffer));
      return Status::ok();
    }
    Status write(uint64_t offset, const void* data, size_t n) override {
      if (offset + n > (uint64_t{1} << 28)) return Status::diskFull(path_, ENOSPC);  // no runaway growth
      std::string& d = node_->data;
      // Writing past the end fills the gap with zero bytes.
      if (d.size() < offset + n) d.resize(offset + n, '\0');
      std::copy_n(static_cast<const char*>(data), n, d.data() + offset);
      return Status::ok();
    }
    Status size(uint64_t* bytes) override {
      *bytes = node_->data.size();
      return Status::ok();
    }
    Status truncate(uint64_t bytes) override {
      if (bytes > (uint64_t{1} << 28)) return Status::diskFull(path_, ENOSPC);
      node_->data.resize(bytes, '\0');
      return Status::ok();
    }
    Status sync() override { return Status::ok(); }
    Status lock() override {
      // Locking again through the same handle succeeds; a second handle on the same Node gets
      // busy.
      if (node_->lockedBy != nullptr && node_->lockedBy != this) return Status::busy(path_, EWOULDBLOCK);
      node_->lockedBy = this;
      return Status::ok();
    }
    const std::string& path() const override { return path_; }
    FileId id() override { return MemEnv::id(node_.get()); }
    // No other process shares the memory: the lease is always there.
    Status takeLease() override { return Status::ok(); }

   private:
    std::shared_ptr<Node> node_;
    std::string path_;
  };

  std::map<std::string, std::shared_ptr<Node>> files_;
};

}  // namespace quern::fuzz
