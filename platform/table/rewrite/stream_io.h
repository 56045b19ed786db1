// Bounded-memory streaming over a File: large sequential writes through a
// fixed buffer, and reads through a window that serves nearby reads from memory.
// A stream longer than its buffer has its system calls made on a second thread
// beside the pass (the writes of full buffers, the reading for a checksum), so
// that the pass's own thread only copies and decides; what those calls answer
// reaches the pass at its next call, in the order they were made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/host/env.h"

namespace quern::table {

inline constexpr size_t kStreamBuffer = size_t{1} << 20;
// The writer has the device start on what it wrote in pieces of this size, so
// the sync at the end waits only for the last ones rather than for everything.
inline constexpr uint64_t kWritebackStep = uint64_t{8} << 20;

// A buffer for a file of about `bytes`: small files need no megabyte.
inline size_t bufferFor(uint64_t bytes) {
  return static_cast<size_t>(bytes < 4096 ? 4096 : bytes > kStreamBuffer ? kStreamBuffer : bytes);
}

// CRC-32 (the zlib one) of n bytes, going on from `crc` (0 to begin).
uint32_t crc32(uint32_t crc, const void* data, size_t n);

// Where a rewrite sends its bytes, in order.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual Status append(const void* data, size_t n) = 0;
  virtual Status zeros(uint64_t n) = 0;
  virtual uint64_t position() const = 0;
};

// Appends at the end of what it has written, starting at `start`. Once a
// buffer fills and more follows, full buffers are written by a thread of the
// Writer's own while the next one fills (kBuffersBehind at most), past the
// page cache where the file allows it (File::writeDirect): a long new file
// then costs no page of memory. A write that fails stops the writes after
// it; its status is what the next call answers.
class Writer final : public Sink {
 public:
  // Handed over and not yet written: with one written and one waiting, the
  // pass fills the next while the device always has one to go on with, and
  // the pass waits for it less often (a megabyte more for a long file).
  static constexpr size_t kBuffersBehind = 2;
  Writer(File& file, uint64_t start, size_t capacity = kStreamBuffer);
  // Waits for the write in progress; the buffers not yet written are dropped.
  ~Writer() override;
  // Small pieces that fit the buffer are the common case: inline, without a call.
  Status append(const void* data, size_t n) override {
    if (n >= capacity_ - used_) return appendLarge(data, n);
    std::memcpy(buffer_.get() + used_, data, n);
    used_ += n;
    return Status::ok();
  }
  Status zeros(uint64_t n) override {
    if (n >= capacity_ - used_) return zerosLarge(n);
    std::memset(buffer_.get() + used_, 0, static_cast<size_t>(n));
    used_ += static_cast<size_t>(n);
    return Status::ok();
  }
  // The next n bytes of the output, to be filled in place (n <= capacity):
  // a record is built where it is sent from, not copied twice.
  Status claim(size_t n, uint8_t** out) {
    if (n > capacity_ - used_) return claimAfterFlush(n, out);
    *out = buffer_.get() + used_;
    used_ += n;
    return Status::ok();
  }
  // Writes what is buffered and waits until every byte given is written.
  Status flush();
  uint64_t position() const override { return start_ + used_; }

 private:
  struct Behind;
  Status appendLarge(const void* data, size_t n);
  Status zerosLarge(uint64_t n);
  Status claimAfterFlush(size_t n, uint8_t** out);
  // The buffer on its way to the file up to its last whole page (the rest
  // begins the next one), and an empty one to fill.
  Status handOff();
  // One write and the writeback it starts, on whichever thread writes; the
  // writing thread's go past the cache when they can.
  Status writeOut(uint64_t at, const uint8_t* data, size_t n, bool direct);
  struct Aligned {
    void operator()(uint8_t* p) const;
  };
  using Buffer = std::unique_ptr<uint8_t[], Aligned>;  // aligned for direct writes
  static Buffer newBuffer(size_t n);
  File& file_;
  uint64_t start_;   // file offset of buffer_[0]
  uint64_t kicked_;  // writeback has been started up to here
  size_t used_ = 0;
  size_t capacity_;
  Buffer buffer_;
  bool cached_ = false;             // the file refused a direct write: the rest goes through the cache
  std::unique_ptr<Behind> behind_;  // the writing thread, from the first full buffer on
};

// Reads ranges of a file of known size; a read inside the current window
// costs no system call, one outside it refills the window from there. A read
// far from where the reading goes on (a memo out of record order) is served
// by a side window of what it needs, so the main window stays for the
// stream's return. Both windows are at most `capacity` bytes.
class Reader {
 public:
  Reader(File& file, uint64_t fileSize, size_t capacity = kStreamBuffer);
  ~Reader();
  // Exactly n bytes at offset, or an I/O error (also when the file ends early).
  Status read(uint64_t offset, void* out, size_t n);
  // A view of n bytes at offset, valid until the next call; n <= capacity.
  Status view(uint64_t offset, size_t n, const uint8_t** out) {
    const Window* w = main_.holds(offset, n) ? &main_ : side_.holds(offset, n) ? &side_ : nullptr;
    if (w == nullptr) return viewAfterFill(offset, n, out);
    lastEnd_ = offset + n;
    *out = w->buffer.get() + (offset - w->start);
    return Status::ok();
  }
  // Copies n bytes at offset to the sink, in window-sized pieces (a Writer's
  // appends inline).
  template <class To>
  Status copyTo(uint64_t offset, uint64_t n, To& to) {
    while (n > 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n, capacity_));
      const uint8_t* src = nullptr;
      if (Status s = view(offset, take, &src); !s) return s;
      if (Status s = to.append(src, take); !s) return s;
      offset += take;
      n -= take;
    }
    return Status::ok();
  }
  uint64_t fileSize() const { return fileSize_; }
  size_t capacity() const { return capacity_; }
  // What becomes of the system's cached copy of what both reads have passed:
  // kept, or dropped by the summing thread as they go (a file the pass
  // replaces, whose last close would otherwise free it all at the run's
  // end). A read back before the window (a memo out of record order) then
  // comes from the device: right, only slower.
  enum class Passed { Kept, Dropped };
  // Keeps a checksum of the file from its start, the first `n` bytes given
  // here (read before). A file of one window is summed as the window takes
  // it in (what it holds already at once, so a look that may need no
  // checksum can go before it); a longer one is read and summed by a thread
  // beside the pass, a little ahead of the window and never far, so that
  // the page cache serves one of the two reads.
  void keepChecksum(const uint8_t* head, size_t n, Passed passed = Passed::Kept);
  // Keeps the checksum from the file's start, reading its first window now
  // (a memo file, whose first memo lies past its header), or only the bytes
  // before the window a look has filled.
  Status keepChecksumFromStart(Passed passed = Passed::Kept);
  // The checksum of the whole file: what the windows took in, and the rest read now.
  Status wholeChecksum(uint32_t* crc);

 private:
  struct Window {
    std::unique_ptr<uint8_t[]> buffer;
    size_t capacity = 0;
    uint64_t start = 0;
    size_t size = 0;
    bool holds(uint64_t offset, size_t n) const { return offset >= start && offset + n <= start + size; }
  };
  static constexpr size_t kSideWindow = 8 * 1024;   // at least this much for a jump: a memo or a few
  static constexpr uint64_t kSmallGap = 64 * 1024;  // deleted or unreferenced memos passed over
  Status fill(Window& w, uint64_t offset, size_t n);
  // Sums what `w` holds past the checksummed part when it joins on; whether it did.
  bool takeIn(const Window& w);
  Status viewAfterFill(uint64_t offset, size_t n, const uint8_t** out);
  struct Summer;
  File& file_;
  uint64_t fileSize_;
  size_t capacity_;
  Window main_;
  Window side_;
  uint64_t lastEnd_ = 0;  // where the previous read ended
  bool summing_ = false;
  uint64_t summed_ = 0;  // the checksum covers the bytes before this offset
  uint32_t sum_ = 0;
  std::unique_ptr<Summer> summer_;  // the summing thread, for a file longer than a window
};

// Compares what a rewrite would write with what a file already holds from
// `start` on; the first difference stops the rewrite (an Invalid status).
class Comparer final : public Sink {
 public:
  Comparer(Reader& existing, uint64_t start) : existing_(existing), position_(start) {}
  Status append(const void* data, size_t n) override;
  Status zeros(uint64_t n) override;
  uint64_t position() const override { return position_; }
  bool differs() const { return differs_; }

 private:
  Status compare(const uint8_t* data, uint64_t n);  // data nullptr: zeros
  Reader& existing_;
  uint64_t position_;
  bool differs_ = false;
};

}  // namespace quern::table
