#include "platform/table/memo_file.h"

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
}  // namespace

Ref decodeRef(const uint8_t* field, uint32_t length) {
  Ref r;
  if (length == 4) {
    r.block = endian::getLE32(field);
    r.kind = r.block == 0 ? Ref::Kind::None : Ref::Kind::Block;
    return r;
  }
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

bool blockInFile(uint64_t block, uint32_t blockSize, uint64_t fileSize) {
  // Block numbers fit 10 digits; times a 16-bit block size this cannot overflow.
  if (block < firstBlock(blockSize) || block > UINT64_MAX / 65536) return false;
  return block * blockSize + kMemoHeaderSize <= fileSize;
}

bool memoExtent(uint64_t block, uint32_t blockSize, uint64_t fileSize, const uint8_t* headerBytes, uint64_t* offset,
                uint64_t* size) {
  if (!blockInFile(block, blockSize, fileSize)) return false;
  const uint64_t at = block * blockSize;
  const uint64_t total = kMemoHeaderSize + uint64_t{getBE32(headerBytes + 4)};
  if (total > fileSize - at) return false;
  *offset = at;
  *size = total;
  return true;
}

}  // namespace quern::fpt
