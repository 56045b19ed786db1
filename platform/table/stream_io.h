// Bounded-memory streaming over a File: large sequential writes through one
// fixed buffer, and reads through a window that serves nearby reads from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/env.h"

namespace quern::table {

inline constexpr size_t kStreamBuffer = size_t{1} << 20;

// A buffer for a file of about `bytes`: small files need no megabyte.
inline size_t bufferFor(uint64_t bytes) {
  return static_cast<size_t>(bytes < 4096 ? 4096 : bytes > kStreamBuffer ? kStreamBuffer : bytes);
}

// Appends at the end of what it has written, starting at `start`.
class Writer {
 public:
  Writer(File& file, uint64_t start, size_t capacity = kStreamBuffer);
  Status append(const void* data, size_t n);
  Status zeros(uint64_t n);
  Status flush();
  uint64_t position() const { return start_ + used_; }

 private:
  File& file_;
  uint64_t start_;  // file offset of buffer_[0]
  size_t used_ = 0;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
};

// Reads ranges of a file of known size; a read inside the current window
// costs no system call, one outside it refills the window from there.
class Reader {
 public:
  Reader(File& file, uint64_t fileSize, size_t capacity = kStreamBuffer);
  // Exactly n bytes at offset, or an I/O error (also when the file ends early).
  Status read(uint64_t offset, void* out, size_t n);
  // A view of n bytes at offset, valid until the next call; n <= capacity.
  Status view(uint64_t offset, size_t n, const uint8_t** out);
  // Copies n bytes at offset to the writer, in window-sized pieces.
  Status copyTo(uint64_t offset, uint64_t n, Writer& to);
  uint64_t fileSize() const { return fileSize_; }
  size_t capacity() const { return capacity_; }

 private:
  Status fill(uint64_t offset);
  File& file_;
  uint64_t fileSize_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t windowStart_ = 0;
  size_t windowSize_ = 0;
};

}  // namespace quern::table
