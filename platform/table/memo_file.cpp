#include "platform/table/memo_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/table/format.h"

namespace quern::fpt {

using endian::getBE16;
using endian::getBE32;

Damage parseHeader(const uint8_t* bytes, size_t n, uint64_t fileSize, Header* out) {
  if (n < kHeaderSize || fileSize < kHeaderSize) return Damage::TooShort;
  Header h;
  h.nextFree = getBE32(bytes + kOffNextFree);
  h.blockSize = getBE16(bytes + kOffBlockSize);
  if (h.blockSize == 0) return Damage::BlockSize;
  h.signature = std::memcmp(bytes + kOffSignature, kSignature, sizeof kSignature) == 0;
  *out = h;
  return Damage::None;
}

void applySignature(uint8_t* header) {
  std::memset(header + kOffSignature, 0, kHeaderSize - kOffSignature);
  std::memcpy(header + kOffSignature, kSignature, sizeof kSignature);
}

void encodeHeader(uint32_t nextFree, uint16_t blockSize, uint8_t* header) {
  std::memset(header, 0, kHeaderSize);
  endian::putBE32(header + kOffNextFree, nextFree);
  endian::putBE16(header + kOffBlockSize, blockSize);
  applySignature(header);
}

namespace {

bool padByte(uint8_t c) { return c == ' ' || c == 0; }

// The width nearly every table gives its memo fields. Its references are
// read and written whole, by words, without a loop over the bytes: the pass
// over a table meets one in every memo field of every record.
constexpr uint32_t kUsualWidth = 10;

// Per byte of a word, its high bit when the byte is a digit. Each sum stays
// within its byte (at most 0x7F + 0x76), so no byte sees another's carry.
constexpr uint64_t kEach = 0x0101010101010101;
constexpr uint64_t kHigh = kEach * 0x80;
uint64_t digitBytes(uint64_t x) {
  const uint64_t d = x ^ (kEach * '0');  // a digit's value, 0..9
  return ~(((d & (kEach * 0x7F)) + kEach * (0x80 - 10)) | d) & kHigh;
}
// The bytes whose high bits are given, all ones; the rest zeros.
uint64_t wholeBytes(uint64_t highs) { return (highs >> 7) * 0xFF; }
// The bytes' high bits as one bit a byte, byte i at bit i.
uint32_t byteBits(uint64_t highs) { return static_cast<uint32_t>(((highs >> 7) * 0x0102040810204080) >> 56); }
// The number that eight digit values make, the first byte the first digit:
// pairs of digits, then fours, then the eight, each step in place.
uint64_t eightDigits(uint64_t v) {
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
}

constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

Ref decodeUsual(const uint8_t* field) {
  const uint64_t head = endian::getLE64(field), tail = endian::getLE16(field + 8);
  const uint64_t headDigits = digitBytes(head), tailDigits = digitBytes(tail);
  // Every byte but the digits is padding: ' ' or 0.
  if ((((head & ~wholeBytes(headDigits)) | (tail & ~wholeBytes(tailDigits))) & (kEach * 0xDF)) != 0)
    return {Ref::Kind::Bad};
  const uint32_t digits = byteBits(headDigits) | byteBits(tailDigits) << 8;
  if (digits == 0) return {};  // blank: no memo
  // The digits one run.
  const int first = std::countr_zero(digits);
  const uint32_t run = digits >> first;
  if ((run & (run + 1)) != 0) return {Ref::Kind::Bad};
  // The ten bytes as a number, the padding as zeros, then the padding after the run taken off.
  const uint64_t values = (head ^ (kEach * '0')) & wholeBytes(headDigits);
  const uint64_t last = (tail ^ 0x3030) & wholeBytes(tailDigits);
  uint64_t value = eightDigits(values) * 100 + (last & 0xFF) * 10 + (last >> 8);
  const int after = kUsualWidth - first - std::bit_width(run);
  if (after != 0) value /= kPowers[after];
  return {value == 0 ? Ref::Kind::None : Ref::Kind::Block, value, field[first] == '0'};
}

// "00" to "99".
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

bool encodeUsual(uint64_t block, const Ref& like, uint8_t* field) {
  if (block > 9999999999) return false;
  std::memset(field, like.zeroPadded ? '0' : ' ', kUsualWidth);
  // Two digits a step, from the right.
  uint8_t* p = field + kUsualWidth;
  for (; block >= 100; block /= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (block % 100), 2);
  }
  if (block >= 10) {
    std::memcpy(p - 2, kPairs + 2 * block, 2);
  } else {
    p[-1] = static_cast<uint8_t>('0' + block);
  }
  return true;
}

}  // namespace

Ref decodeRef(const uint8_t* field, uint32_t length) {
  Ref r;
  if (length == 4) {
    r.block = endian::getLE32(field);
    r.kind = r.block == 0 ? Ref::Kind::None : Ref::Kind::Block;
    return r;
  }
  if (length == kUsualWidth) return decodeUsual(field);
  uint32_t i = 0;
  while (i < length && padByte(field[i])) ++i;
  if (i == length) return r;  // blank: no memo
  r.zeroPadded = field[i] == '0';
  uint64_t value = 0;
  uint32_t digits = 0;
  for (; i < length && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) {
    if (value > (UINT64_MAX - 9) / 10) return {Ref::Kind::Bad};
    value = value * 10 + static_cast<uint64_t>(field[i] - '0');
  }
  while (i < length && padByte(field[i])) ++i;
  if (i != length || digits == 0) return {Ref::Kind::Bad};
  r.block = value;
  r.kind = value == 0 ? Ref::Kind::None : Ref::Kind::Block;
  return r;
}

bool encodeRef(uint64_t block, const Ref& like, uint8_t* field, uint32_t length) {
  if (length == 4) {
    if (block > UINT32_MAX) return false;
    endian::putLE32(field, static_cast<uint32_t>(block));
    return true;
  }
  if (length == kUsualWidth) return encodeUsual(block, like, field);
  uint8_t digits[20];
  uint32_t n = 0;
  do {
    digits[n++] = static_cast<uint8_t>('0' + block % 10);
    block /= 10;
  } while (block != 0);
  if (n > length) return false;
  std::memset(field, like.zeroPadded ? '0' : ' ', length - n);
  for (uint32_t i = 0; i < n; ++i) field[length - 1 - i] = digits[i];
  return true;
}

bool refWritten(uint64_t block, const Ref& like, const uint8_t* field, uint32_t length) {
  if (length == 4) return block <= UINT32_MAX && endian::getLE32(field) == block;
  // The digits from the right, then the padding: encodeRef's bytes without writing them.
  uint32_t i = length;
  do {
    if (i == 0 || field[--i] != '0' + block % 10) return false;
    block /= 10;
  } while (block != 0);
  const uint8_t pad = like.zeroPadded ? '0' : ' ';
  while (i > 0)
    if (field[--i] != pad) return false;
  return true;
}

uint64_t largestRef(uint32_t length) {
  if (length == 4) return UINT32_MAX;
  if (length >= 20) return UINT64_MAX;
  uint64_t largest = 9;
  for (uint32_t i = 1; i < length; ++i) largest = largest * 10 + 9;
  return largest;
}

MemoBounds::MemoBounds(uint32_t blockSize, uint64_t fileSize)
    : blockSize_(blockSize),
      fileSize_(fileSize),
      first_(firstBlock(blockSize)),
      // Block numbers fit 10 digits; below this bound, times a 16-bit block
      // size cannot overflow.
      last_(fileSize < kMemoHeaderSize
                ? 0
                : std::min<uint64_t>((fileSize - kMemoHeaderSize) / blockSize, UINT64_MAX / 65536)) {}

bool blockInFile(uint64_t block, uint32_t blockSize, uint64_t fileSize) {
  return MemoBounds(blockSize, fileSize).holds(block);
}

bool memoExtent(uint64_t block, uint32_t blockSize, uint64_t fileSize, const uint8_t* headerBytes, uint64_t* offset,
                uint64_t* size) {
  const MemoBounds bounds(blockSize, fileSize);
  return bounds.holds(block) && bounds.extent(block, headerBytes, offset, size);
}

}  // namespace quern::fpt
