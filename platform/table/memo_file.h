// The FPT memo file's header and the memo references that records hold.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/table/format.h"

namespace quern::fpt {

struct Header {
  uint32_t nextFree = 0;
  uint32_t blockSize = 0;
  bool signature = false;  // "QrnMemo" and a NUL at offset 8
};

enum class Damage { None, TooShort, BlockSize };

// `bytes` holds the first 512 bytes of the file (fewer when it is shorter).
Damage parseHeader(const uint8_t* bytes, size_t n, uint64_t fileSize, Header* out);
// Clears bytes 8..511 and stores the signature; the rest of the header stays.
void applySignature(uint8_t* header);
// A complete header of a new memo file.
void encodeHeader(uint32_t nextFree, uint16_t blockSize, uint8_t* header);

// A memo reference in a record field: 10 (or any other width) ASCII digits,
// right-aligned, blank- or zero-padded; or 4 bytes, a little-endian uint32.
struct Ref {
  enum class Kind { None, Block, Bad };
  Kind kind = Kind::None;
  uint64_t block = 0;
  bool zeroPadded = false;  // ASCII form padded with '0' rather than blanks
};

Ref decodeRef(const uint8_t* field, uint32_t length);
// Writes `block` in the form of `like`; false when it does not fit the width.
bool encodeRef(uint64_t block, const Ref& like, uint8_t* field, uint32_t length);
// Whether `field` holds `block` exactly as encodeRef would write it in the form of `like`.
bool refWritten(uint64_t block, const Ref& like, const uint8_t* field, uint32_t length);
// The largest block number encodeRef fits into a field of that width.
uint64_t largestRef(uint32_t length);

// The blocks of a memo file where a memo can start, worked out once for all
// the references to it.
class MemoBounds {
 public:
  MemoBounds(uint32_t blockSize, uint64_t fileSize);
  // Whether the memo header of a block lies inside the file past the file header.
  bool holds(uint64_t block) const { return block >= first_ && block <= last_; }
  // Where the memo at a block that holds() lies: its 8-byte header and data.
  // `headerBytes` are the 8 bytes at the block. False when the memo runs
  // past the file's end (a reference that leads nowhere).
  bool extent(uint64_t block, const uint8_t* headerBytes, uint64_t* offset, uint64_t* size) const {
    const uint64_t at = block * blockSize_;
    const uint64_t total = kMemoHeaderSize + uint64_t{endian::getBE32(headerBytes + 4)};
    if (total > fileSize_ - at) return false;
    *offset = at;
    *size = total;
    return true;
  }

 private:
  uint32_t blockSize_;
  uint64_t fileSize_;
  uint64_t first_;  // the first block after the file header
  uint64_t last_;   // the last whose memo header fits; below first_ when none does
};

// MemoBounds's answers for one reference.
bool memoExtent(uint64_t block, uint32_t blockSize, uint64_t fileSize, const uint8_t* headerBytes, uint64_t* offset,
                uint64_t* size);
bool blockInFile(uint64_t block, uint32_t blockSize, uint64_t fileSize);

// Blocks that a memo of `size` bytes (its header included) occupies. Block
// sizes are nearly always powers of two: a shift, not a division, for each memo.
inline uint64_t blocksFor(uint64_t size, uint32_t blockSize) {
  if ((blockSize & (blockSize - 1)) == 0) return (size + blockSize - 1) >> std::countr_zero(blockSize);
  return (size + blockSize - 1) / blockSize;
}

}  // namespace quern::fpt
