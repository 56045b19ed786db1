#include "platform/table/rewrite/stream_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quern::table {

Writer::Writer(File& file, uint64_t start, size_t capacity)
    : file_(file), start_(start), kicked_(start), capacity_(capacity), buffer_(new uint8_t[capacity]) {}

void Writer::written(size_t n) {
  start_ += n;
  if (start_ - kicked_ >= kWritebackStep) {
    file_.startWriteback(kicked_, start_ - kicked_);
    kicked_ = start_;
  }
}

Status Writer::appendLarge(const void* data, size_t n) {
  const auto* in = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (used_ == 0 && n >= capacity_) {
      // Large pieces go straight to the file.
      const size_t chunk = n - n % capacity_;
      if (Status s = file_.write(start_, in, chunk); !s) return s;
      written(chunk);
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
      if (Status s = flush(); !s) return s;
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
      if (Status s = flush(); !s) return s;
  }
  return Status::ok();
}

Status Writer::claimAfterFlush(size_t n, uint8_t** out) {
  if (n > capacity_) return Status::invalid(file_.path(), "claim larger than the buffer");
  if (Status s = flush(); !s) return s;
  *out = buffer_.get() + used_;
  used_ += n;
  return Status::ok();
}

Status Writer::flush() {
  if (used_ == 0) return Status::ok();
  if (Status s = file_.write(start_, buffer_.get(), used_); !s) return s;
  written(used_);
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

QUERN_FOLDING uint32_t crc32Folded(uint32_t c, const uint8_t* p, size_t n) {
  const __m128i k512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k64 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k512, load(p));
    x2 = fold(x2, k512, load(p + 16));
    x3 = fold(x3, k512, load(p + 32));
    x4 = fold(x4, k512, load(p + 48));
  }
  x1 = fold(fold(fold(x1, k128, x2), k128, x3), k128, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k128, load(p));
  // 128 bits to 64, then Barrett's reduction to 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k128, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k64, 0x00), _mm_srli_si128(x1, 4));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));
}
#undef QUERN_FOLDING
#endif

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
  // The checksum of a file read whole must cost far less than reading it.
  const CrcTables& t = crcTables();
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
#if defined(__x86_64__)
  static const bool folding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  if (folding && n >= 64) {
    const size_t whole = n & ~size_t{15};
    c = crc32Folded(c, p, whole);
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

void Reader::keepChecksum(const uint8_t* head, size_t n) {
  summing_ = true;
  sum_ = crc32(0, head, n);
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

Status Reader::keepChecksumFromStart() {
  keepChecksum(nullptr, 0);
  if (summed_ > 0) return Status::ok();  // the window held the file's start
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

Status Reader::copyTo(uint64_t offset, uint64_t n, Sink& to) {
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
