#include "platform/table/rewrite/stream_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quern::table {

// The thread that writes a Writer's full buffers in the order handed over.
struct Writer::Behind {
  struct Piece {
    Buffer buffer;
    uint64_t at;
    size_t n;
  };
  std::mutex m;
  std::condition_variable changed;
  std::deque<Piece> queue;     // handed over, not yet written
  std::vector<Buffer> spare;   // written, to be filled again
  size_t buffers = 1;          // made so far, the one being filled among them
  bool writing = false;
  bool stop = false;
  Status failed;               // the first write that failed: none after it is made
  std::exception_ptr thrown;   // ... or what it threw
  std::thread thread;          // last: it starts once the rest is there

  explicit Behind(Writer& w) : thread([this, &w] { run(w); }) {}
  ~Behind() {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    changed.notify_all();
    thread.join();
  }

  void run(Writer& w) {
    std::unique_lock lock(m);
    for (;;) {
      changed.wait(lock, [this] { return stop || !queue.empty(); });
      if (stop) return;
      Piece piece = std::move(queue.front());
      queue.pop_front();
      writing = true;
      lock.unlock();
      Status s;
      std::exception_ptr e;
      try {
        s = w.writeOut(piece.at, piece.buffer.get(), piece.n, true);
      } catch (...) {
        e = std::current_exception();
      }
      lock.lock();
      writing = false;
      spare.push_back(std::move(piece.buffer));
      if (e || !s) {
        failed = std::move(s);
        thrown = e;
        // The pass stops at the failed write: what was handed over after it is not written.
        for (Piece& p : queue) spare.push_back(std::move(p.buffer));
        queue.clear();
      }
      changed.notify_all();
    }
  }

  // What the writes made so far answer: the first failure, as the pass's own call would have met it.
  Status outcome() const {
    if (thrown) std::rethrow_exception(thrown);
    return failed;
  }
};

void Writer::Aligned::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{File::kDirectAlign}); }

Writer::Buffer Writer::newBuffer(size_t n) {
  return Buffer(static_cast<uint8_t*>(::operator new[](n, std::align_val_t{File::kDirectAlign})));
}

Writer::Writer(File& file, uint64_t start, size_t capacity)
    : file_(file), start_(start), kicked_(start), capacity_(capacity), buffer_(newBuffer(capacity)) {}

Writer::~Writer() = default;

Status Writer::writeOut(uint64_t at, const uint8_t* data, size_t n, bool direct) {
  constexpr size_t kAlign = File::kDirectAlign;
  if (direct && !cached_ && at % kAlign == 0 && n % kAlign == 0 && reinterpret_cast<uintptr_t>(data) % kAlign == 0) {
    Status s = file_.writeDirect(at, data, n);
    if (s.code() != Status::Code::Unsupported) return s;
    cached_ = true;
  }
  if (Status s = file_.write(at, data, n); !s) return s;
  if (at + n - kicked_ >= kWritebackStep) {
    file_.startWriteback(kicked_, at + n - kicked_);
    kicked_ = at + n;
  }
  return Status::ok();
}

Status Writer::handOff() {
  if (!behind_) {
    try {
      behind_ = std::make_unique<Behind>(*this);
    } catch (const std::system_error&) {
      return flush();  // no thread to be had: the pass writes itself
    }
  }
  std::unique_lock lock(behind_->m);
  Buffer next;
  if (behind_->spare.empty() && behind_->buffers <= kBuffersBehind) {
    ++behind_->buffers;
    next = newBuffer(capacity_);
  } else {
    // A failed write gives its buffer back before it is seen.
    behind_->changed.wait(lock, [this] { return !behind_->spare.empty(); });
    next = std::move(behind_->spare.back());
    behind_->spare.pop_back();
  }
  if (Status s = behind_->outcome(); !s) {
    behind_->spare.push_back(std::move(next));
    return s;
  }
  // Whole pages from a page's start can go past the cache; the part page
  // after them is written with the next buffer.
  const size_t part = start_ % File::kDirectAlign == 0 ? (start_ + used_) % File::kDirectAlign : 0;
  const size_t whole = used_ > part ? used_ - part : used_;
  std::memcpy(next.get(), buffer_.get() + whole, used_ - whole);
  behind_->queue.push_back({std::move(buffer_), start_, whole});
  behind_->changed.notify_all();
  buffer_ = std::move(next);
  start_ += whole;
  used_ -= whole;
  return Status::ok();
}

Status Writer::appendLarge(const void* data, size_t n) {
  const auto* in = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (used_ == 0 && n >= capacity_ && !behind_) {
      // Large pieces go straight to the file (through the buffers once
      // a thread writes: what `data` points at is the caller's).
      const size_t chunk = n - n % capacity_;
      if (Status s = writeOut(start_, in, chunk, false); !s) return s;
      start_ += chunk;
      in += chunk;
      n -= chunk;
      continue;
    }
    const size_t take = std::min(n, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, in, take);
    used_ += take;
    in += take;
    n -= take;
    if (used_ == capacity_)
      if (Status s = handOff(); !s) return s;
  }
  return Status::ok();
}

Status Writer::zerosLarge(uint64_t n) {
  while (n > 0) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, capacity_ - used_));
    std::memset(buffer_.get() + used_, 0, take);
    used_ += take;
    n -= take;
    if (used_ == capacity_)
      if (Status s = handOff(); !s) return s;
  }
  return Status::ok();
}

Status Writer::claimAfterFlush(size_t n, uint8_t** out) {
  if (n > capacity_) return Status::invalid(file_.path(), "claim larger than the buffer");
  // A part page carried over may leave too little room: then it goes too.
  while (n > capacity_ - used_)
    if (Status s = handOff(); !s) return s;
  *out = buffer_.get() + used_;
  used_ += n;
  return Status::ok();
}

Status Writer::flush() {
  if (behind_) {
    std::unique_lock lock(behind_->m);
    behind_->changed.wait(lock, [this] { return behind_->queue.empty() && !behind_->writing; });
    if (Status s = behind_->outcome(); !s) return s;
  }
  if (used_ == 0) return Status::ok();
  if (Status s = writeOut(start_, buffer_.get(), used_, false); !s) return s;
  start_ += used_;
  used_ = 0;
  return Status::ok();
}

Reader::Reader(File& file, uint64_t fileSize, size_t capacity)
    : file_(file), fileSize_(fileSize), capacity_(std::min(capacity, bufferFor(fileSize))) {
  main_.capacity = capacity_;
  main_.buffer.reset(new uint8_t[capacity_]);
}

namespace {

// Tables for sixteen bytes a step: kCrc[0] is the byte-at-a-time table, and
// kCrc[k][b] the remainder of byte b followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 16>;
const CrcTables& crcTables() {
  static const CrcTables tables = [] {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (size_t k = 1; k < t.size(); ++k)
      for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  return tables;
}

inline uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

#if defined(__x86_64__)
// Sixty-four bytes a step by carry-less multiplication, where the processor
// has it: four 128-bit lanes folded forward over the data, then into one,
// then reduced to 32 bits (Barrett). The constants are powers of x modulo
// the reflected polynomial that fold by 512, 128 and 64 bits, and the
// polynomial with its Barrett quotient. `c` and the answer are the running
// remainder (inverted); n is a multiple of 16, at least 64.
#define QUERN_FOLDING __attribute__((target("pclmul,sse4.1")))
QUERN_FOLDING inline __m128i load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
QUERN_FOLDING inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}
// The two halves (high, low) of the constants that fold by 512, 128 and
// 2048 bits.
constexpr long long kBy512[2] = {0x01c6e41596, 0x0154442bd4};
constexpr long long kBy128[2] = {0x00ccaa009e, 0x01751997d0};
constexpr long long kBy2048[2] = {0x01322d1430, 0x011542778a};
QUERN_FOLDING inline __m128i k512() { return _mm_set_epi64x(kBy512[0], kBy512[1]); }
QUERN_FOLDING inline __m128i k128() { return _mm_set_epi64x(kBy128[0], kBy128[1]); }

// The lanes' last sixteen-byte steps, then 128 bits to 64 and Barrett's reduction to 32.
QUERN_FOLDING uint32_t foldRestAndReduce(__m128i x, const uint8_t* p, size_t n) {
  const __m128i k64 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  for (; n >= 16; p += 16, n -= 16) x = fold(x, k128(), load(p));
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k128(), 0x10));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00), _mm_srli_si128(x, 4));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

QUERN_FOLDING uint32_t crc32Folded(uint32_t c, const uint8_t* p, size_t n) {
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k512(), load(p));
    x2 = fold(x2, k512(), load(p + 16));
    x3 = fold(x3, k512(), load(p + 32));
    x4 = fold(x4, k512(), load(p + 48));
  }
  return foldRestAndReduce(fold(fold(fold(x1, k128(), x2), k128(), x3), k128(), x4), p, n);
}

// The same folding 256 bytes a step where the processor multiplies four
// lanes at once in 512-bit registers (about four times as fast): sixteen
// lanes folded forward by 2048 bits, then each register into the next by
// 512, its four lanes into one, and the rest as above. n is a multiple of
// 16, at least 256.
#define QUERN_WIDE_FOLDING __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))
QUERN_WIDE_FOLDING inline __m512i load4(const uint8_t* q) { return _mm512_loadu_si512(q); }
// A folding constant in each of the four lanes.
QUERN_WIDE_FOLDING inline __m512i inEachLane(const long long (&k)[2]) {
  return _mm512_set_epi64(k[0], k[1], k[0], k[1], k[0], k[1], k[0], k[1]);
}
QUERN_WIDE_FOLDING inline __m512i fold4(__m512i x, __m512i k, __m512i next) {
  // a ^ b ^ c in one instruction (truth table 0x96)
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00), next,
                                   0x96);
}

QUERN_WIDE_FOLDING uint32_t crc32FoldedWide(uint32_t c, const uint8_t* p, size_t n) {
  const __m512i k2048 = inEachLane(kBy2048);
  const __m512i k512x4 = inEachLane(kBy512);
  __m512i x1 = _mm512_xor_si512(load4(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
  __m512i x2 = load4(p + 64), x3 = load4(p + 128), x4 = load4(p + 192);
  for (p += 256, n -= 256; n >= 256; p += 256, n -= 256) {
    x1 = fold4(x1, k2048, load4(p));
    x2 = fold4(x2, k2048, load4(p + 64));
    x3 = fold4(x3, k2048, load4(p + 128));
    x4 = fold4(x4, k2048, load4(p + 192));
  }
  alignas(64) __m128i lane[4];
  _mm512_store_si512(lane, fold4(fold4(fold4(x1, k512x4, x2), k512x4, x3), k512x4, x4));
  return foldRestAndReduce(fold(fold(fold(lane[0], k128(), lane[1]), k128(), lane[2]), k128(), lane[3]), p, n);
}
#undef QUERN_WIDE_FOLDING
#undef QUERN_FOLDING
#endif

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
  // The checksum of a file read whole must cost far less than reading it.
  const CrcTables& t = crcTables();
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
#if defined(__x86_64__)
  static const bool folding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  static const bool wide = folding && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  if (folding && n >= 64) {
    const size_t whole = n & ~size_t{15};
    c = wide && whole >= 256 ? crc32FoldedWide(c, p, whole) : crc32Folded(c, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  for (; n >= 16; p += 16, n -= 16) {
    const uint32_t a = le32(p) ^ c, b = le32(p + 4), d = le32(p + 8), e = le32(p + 12);
    c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
        t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^
        t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^ t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^
        t[0][e >> 24];
  }
  for (; n > 0; ++p, --n) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return ~c;
}

// The thread that reads a file whole for its checksum beside the pass,
// within kLead of where the pass's window has got to.
struct Reader::Summer {
  static constexpr uint64_t kLead = uint64_t{32} << 20;
  // Cached pages are dropped this many bytes at a time: few calls, and
  // little left for the close.
  static constexpr uint64_t kDropStep = uint64_t{8} << 20;
  // It reads in pieces a quarter of a window: the page cache serves them,
  // so a smaller piece costs only calls, and saves the pass's memory.
  static constexpr size_t kPiece = size_t{256} << 10;
  File& file;
  const uint64_t size;
  const size_t capacity;
  const bool dropping;            // what both reads have passed is dropped from the cache
  std::atomic<uint64_t> reach;    // where the window has read to; UINT64_MAX when the pass waits
  std::atomic<uint64_t> back{0};  // the farthest a read has gone back from the window's end
  // While the thread sleeps, the reach it waits for: the pass wakes it only
  // then, half a lead behind it, rather than at every window it reads.
  std::atomic<uint64_t> wakeAt{UINT64_MAX};
  std::atomic<bool> stop{false};
  uint32_t sum;  // of the bytes before `from`; the thread's until it is joined
  uint64_t from;
  uint64_t dropped = 0;  // the cache before this offset is dropped
  Status status;
  std::exception_ptr thrown;
  std::thread thread;  // last: it starts once the rest is there

  Summer(File& f, uint64_t fileSize, size_t cap, Passed passed, uint32_t head, uint64_t n, uint64_t reached)
      : file(f),
        size(fileSize),
        capacity(cap),
        dropping(passed == Passed::Dropped),
        reach(reached),
        sum(head),
        from(n),
        thread([this] { run(); }) {}
  ~Summer() {
    stop = true;
    reached(UINT64_MAX);
    if (thread.joinable()) thread.join();
  }

  void reached(uint64_t end) {
    reach = end;
    if (end >= wakeAt) reach.notify_one();
  }

  // A read went back before the window, `n` bytes from its end (or the
  // read before it): reads as far back are kept from the device (memos out
  // of record order all over the file end the dropping).
  void wentBack(uint64_t n) {
    if (n > back.load(std::memory_order_relaxed)) back.store(n, std::memory_order_relaxed);
  }

  void run() {
    try {
      const size_t pieceSize = std::min(capacity, kPiece);
      std::unique_ptr<uint8_t[]> piece(new uint8_t[pieceSize]);
      while (from < size && !stop) {
        const uint64_t r = reach;
        if (from >= r + std::min(kLead, UINT64_MAX - r)) {
          wakeAt = from - kLead / 2;
          reach.wait(r);
          wakeAt = UINT64_MAX;
          continue;
        }
        size_t got = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(pieceSize, size - from));
        if (status = file.read(from, piece.get(), want, &got); !status) return;
        if (got == 0) {
          status = Status::ioError(file.path(), EIO, "file ends early");
          return;
        }
        sum = crc32(sum, piece.get(), got);
        from += got;
        if (dropping) dropPassed(reach);
      }
    } catch (...) {
      thrown = std::current_exception();
    }
  }

  // The window's last fill began at most a window before its end, and the
  // stream reads on from where it is: what lies before that, less as far
  // back as reads have gone, and before this thread's own reading no read
  // in order needs again. What the window passes after this thread has read
  // the file through is left to the close: waiting for it would wake this
  // thread at each move of the window (at each memo, when they are out of
  // order), and once the pass waits it would be the pass's wait.
  void dropPassed(uint64_t r) {
    if (r == UINT64_MAX) return;
    const uint64_t keep = capacity + back.load(std::memory_order_relaxed);
    const uint64_t windowFrom = r > keep ? r - keep : 0;
    const uint64_t passed = std::min(from, windowFrom) / File::kDirectAlign * File::kDirectAlign;
    if (passed < dropped + kDropStep) return;
    file.dropCached(dropped, passed - dropped);
    dropped = passed;
  }

  Status finish(uint32_t* crc) {
    reached(UINT64_MAX);
    thread.join();
    if (thrown) std::rethrow_exception(thrown);
    *crc = sum;
    return status;
  }
};

Reader::~Reader() = default;

void Reader::keepChecksum(const uint8_t* head, size_t n, Passed passed) {
  const uint32_t sum = crc32(0, head, n);
  if (fileSize_ > capacity_) {
    try {
      summer_ = std::make_unique<Summer>(file_, fileSize_, capacity_, passed, sum, n, main_.start + main_.size);
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the windows are summed as they come (and
      // the cache is kept: its dropping is no work for the pass's thread).
    }
  }
  summing_ = true;
  sum_ = sum;
  summed_ = n;
  // What the windows hold already counts as taken in.
  while (takeIn(main_) || takeIn(side_)) {
  }
}

bool Reader::takeIn(const Window& w) {
  if (!summing_ || w.start > summed_ || w.start + w.size <= summed_) return false;
  sum_ = crc32(sum_, w.buffer.get() + (summed_ - w.start), static_cast<size_t>(w.start + w.size - summed_));
  summed_ = w.start + w.size;
  return true;
}

Status Reader::keepChecksumFromStart(Passed passed) {
  keepChecksum(nullptr, 0, passed);
  // A thread sums it, or the window held the file's start.
  if (summer_ || summed_ > 0) return Status::ok();
  if (main_.size == 0 || main_.start > capacity_) return fill(main_, 0, capacity_);
  // A look filled the window already: only the bytes before it are read (a
  // memo file's header), not the window again.
  std::vector<uint8_t> head(static_cast<size_t>(main_.start));
  size_t got = 0;
  if (Status s = file_.read(0, head.data(), head.size(), &got); !s) return s;
  if (got != head.size()) return Status::ioError(file_.path(), EIO, "file ends early");
  sum_ = crc32(0, head.data(), got);
  summed_ = got;
  while (takeIn(main_) || takeIn(side_)) {
  }
  return Status::ok();
}

Status Reader::wholeChecksum(uint32_t* crc) {
  if (summer_) {
    Status s = summer_->finish(&sum_);
    summer_.reset();
    if (!s) return s;
    summing_ = true;
    summed_ = fileSize_;
  }
  std::vector<uint8_t> piece(
      std::min<uint64_t>(capacity_, std::max<uint64_t>(fileSize_ - std::min(summed_, fileSize_), 1)));
  while (summed_ < fileSize_) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), fileSize_ - summed_));
    if (Status s = file_.read(summed_, piece.data(), want, &got); !s) return s;
    if (got == 0) return Status::ioError(file_.path(), EIO, "file ends early");
    sum_ = crc32(sum_, piece.data(), got);
    summed_ += got;
  }
  *crc = sum_;
  return Status::ok();
}

Status Reader::fill(Window& w, uint64_t offset, size_t n) {
  const size_t want = static_cast<size_t>(std::min<uint64_t>(n, fileSize_ - std::min(offset, fileSize_)));
  if (w.capacity < want) {
    w.buffer.reset(new uint8_t[want]);
    w.capacity = want;
  }
  size_t got = 0;
  w.size = 0;
  // The checksum goes on in order: what the stream passes over (memos no
  // record refers to) is read for it first, once, as it would be at the end.
  while (summing_ && &w == &main_ && summed_ < offset) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(w.capacity, offset - summed_));
    if (Status s = file_.read(summed_, w.buffer.get(), take, &got); !s) return s;
    if (got == 0) break;
    w.start = summed_;
    w.size = got;
    takeIn(w);
    w.size = 0;
  }
  if (Status s = file_.read(offset, w.buffer.get(), want, &got); !s) return s;
  w.start = offset;
  w.size = got;
  takeIn(w);
  if (summer_ && &w == &main_) summer_->reached(offset + got);
  return Status::ok();
}

Status Reader::viewAfterFill(uint64_t offset, size_t n, const uint8_t** out) {
  if (n > capacity_) return Status::invalid(file_.path(), "read larger than the window");
  const uint64_t last = lastEnd_;
  lastEnd_ = offset + n;
  // Going on from the last read, over a small gap at most, is the stream:
  // the window follows it. A jump elsewhere reads only what it needs (a
  // few pages), so the window is still there when the stream comes back.
  const bool stream = main_.size == 0 || capacity_ <= kSideWindow || (offset >= last && offset - last <= kSmallGap);
  Window& w = stream ? main_ : side_;
  if (summer_ && main_.size != 0 && offset < main_.start)
    summer_->wentBack(std::max(main_.start + main_.size, last) - offset);
  if (Status s = fill(w, offset, stream ? capacity_ : std::max(n, kSideWindow)); !s) return s;
  if (n > w.size) return Status::ioError(file_.path(), EIO, "file ends early");
  *out = w.buffer.get() + (offset - w.start);
  return Status::ok();
}

Status Reader::read(uint64_t offset, void* out, size_t n) {
  auto* dst = static_cast<uint8_t*>(out);
  while (n > 0) {
    const size_t take = std::min(n, capacity_);
    const uint8_t* src = nullptr;
    if (Status s = view(offset, take, &src); !s) return s;
    std::memcpy(dst, src, take);
    dst += take;
    offset += take;
    n -= take;
  }
  return Status::ok();
}

Status Comparer::append(const void* data, size_t n) { return compare(static_cast<const uint8_t*>(data), n); }
Status Comparer::zeros(uint64_t n) { return compare(nullptr, n); }

Status Comparer::compare(const uint8_t* data, uint64_t n) {
  static const uint8_t kZeros[4096] = {};
  while (n > 0 && !differs_) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>({n, existing_.capacity(), sizeof kZeros}));
    const uint8_t* old = nullptr;
    if (position_ + take > existing_.fileSize() || !existing_.view(position_, take, &old).isOk() ||
        std::memcmp(old, data ? data : kZeros, take) != 0) {
      differs_ = true;
      break;
    }
    if (data) data += take;
    position_ += take;
    n -= take;
  }
  return differs_ ? Status::invalid("", "differs") : Status::ok();
}

}  // namespace quern::table
