// One file in memory, /VIEW.TXT, that can shrink, grow, fail to read or say a
// size other than what it holds while a routine works on it. Shared by the
// viewer's and FREADLN's fuzz targets and the tests that replay them.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/env.h"

namespace quern::fuzz {

// A byte no file of the harness holds: a read that fails or comes up short
// writes it where bytes were not read, so a viewer that shows them is caught.
inline constexpr uint8_t kUnread = 0xFE;

// One file, /VIEW.TXT, whose reads can be made to fail.
class OneFileEnv final : public Env {
 public:
  static constexpr const char* kName = "/VIEW.TXT";
  std::string data;
  int failingReads = 0;                 // the next reads that fail (after a partial read)
  std::optional<uint64_t> claimedSize;  // what the size says when it lies, as /proc and /sys files do
  long reads = 0;
  size_t largestRead = 0;

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (path != kName || mode.write) return Status::notFound(path, ENOENT);
    *file = std::make_unique<OneFile>(*this);
    return Status::ok();
  }
  Status remove(const std::string& path) override { return Status::notFound(path, ENOENT); }
  Status rename(const std::string& from, const std::string&) override { return Status::notFound(from, ENOENT); }
  Status syncDir(const std::string&) override { return Status::ok(); }
  Status list(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    if (dir != "/") return Status::notFound(dir, ENOENT);
    entries->push_back({"VIEW.TXT", size(), true, {}});
    return Status::ok();
  }
  Status stat(const std::string& path, DirEntry* entry) override {
    if (path == "/") {
      *entry = {"/", 0, false, {}};
      return Status::ok();
    }
    if (path != kName) return Status::notFound(path, ENOENT);
    *entry = {"VIEW.TXT", size(), true, {}};
    return Status::ok();
  }
  std::string currentDir() override { return "/"; }
  uint64_t size() const { return claimedSize.value_or(data.size()); }

 private:
  class OneFile final : public File {
   public:
    explicit OneFile(OneFileEnv& env) : env_(env) {}
    Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
      ++env_.reads;
      env_.largestRead = std::max(env_.largestRead, n);
      const std::string& d = env_.data;
      *got = offset >= d.size() ? 0 : std::min<uint64_t>(n, d.size() - offset);
      if (env_.failingReads > 0) {
        --env_.failingReads;
        *got /= 2;
      }
      if (*got) std::memcpy(buffer, d.data() + offset, *got);
      std::memset(static_cast<char*>(buffer) + *got, kUnread, n - *got);
      return *got < n && offset + n <= d.size() ? Status::ioError(path_, EIO, "read") : Status::ok();
    }
    Status write(uint64_t, const void*, size_t) override { return Status::ioError(path_, EBADF, "write"); }
    Status size(uint64_t* bytes) override {
      *bytes = env_.size();
      return Status::ok();
    }
    Status truncate(uint64_t) override { return Status::ioError(path_, EBADF, "truncate"); }
    Status sync() override { return Status::ok(); }
    Status lock() override { return Status::ok(); }
    const std::string& path() const override { return path_; }

   private:
    OneFileEnv& env_;
    std::string path_ = kName;
  };
};

}  // namespace quern::fuzz
