// On-disk layout of DBF tables and FPT memo files, and the byte-order helpers
// that read and write them. DBF integers are little-endian, FPT integers big-endian.
//
// DBF: a 32-byte header, 32-byte field descriptors up to a terminator byte,
// then `count` records of `recordLength` bytes from offset `headerLength`,
// usually followed by one end-of-file byte.
// FPT: a 512-byte header (next free block, block size, our signature at 8),
// then memos in blocks: type word, data length, data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quern::dbf {

// Table header.
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kOffVersion = 0;
inline constexpr size_t kOffYear = 1;  // then month, day
inline constexpr size_t kOffCount = 4;
inline constexpr size_t kOffHeaderLength = 8;
inline constexpr size_t kOffRecordLength = 10;
inline constexpr size_t kOffTableFlags = 28;
inline constexpr size_t kOffCodePage = 29;  // the code page mark of the texts

inline constexpr uint8_t kFlagMemo = 0x02;

// Field descriptors.
inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kDescName = 0;
inline constexpr size_t kDescNameSize = 11;
inline constexpr size_t kDescType = 11;
inline constexpr size_t kDescOffset = 12;
inline constexpr size_t kDescLength = 16;
inline constexpr size_t kDescDecimals = 17;
inline constexpr uint8_t kTerminator = 0x0D;
inline constexpr uint8_t kTerminatorAlt = 0x0A;  // seen in real files

// Records.
inline constexpr uint8_t kLive = 0x20;
inline constexpr uint8_t kDeleted = 0x2A;
inline constexpr uint8_t kEndOfFile = 0x1A;

inline bool acceptedVersion(uint8_t v) {
  switch (v) {
    case 0x03:
    case 0x83:
    case 0xF5:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x8B: return true;
    default: return false;
  }
}
// Versions 0x83 and 0x8B keep their memos in a DBT file, a memo kind the engine does not handle.
inline bool dbtVersion(uint8_t v) { return v == 0x83 || v == 0x8B; }

// Field types whose contents live in the memo file: memo, general, picture,
// and blob (W, in tables of versions 0x30..0x32).
inline bool memoType(char t) { return t == 'M' || t == 'G' || t == 'P' || t == 'W'; }

}  // namespace quern::dbf

namespace quern::fpt {

inline constexpr size_t kHeaderSize = 512;
inline constexpr size_t kOffNextFree = 0;
inline constexpr size_t kOffBlockSize = 6;
inline constexpr size_t kOffSignature = 8;
inline constexpr char kSignature[8] = {'Q', 'r', 'n', 'M', 'e', 'm', 'o', '\0'};
inline constexpr size_t kMemoHeaderSize = 8;  // type word, data length
// Marks a memo file the engine is still writing under the shared working name
// (cleared by the final header): only such a file, or an empty one, is ours
// to take over or delete.
inline constexpr size_t kOffWorkMarker = 16;
inline constexpr char kWorkMarker[8] = {'Q', 'r', 'n', 'W', 'o', 'r', 'k', '\0'};

// Block sizes a compaction may be asked for.
inline bool usableBlockSize(long n) { return n >= 16 && n <= 1024 && n % 16 == 0; }
// The first block after the header.
inline uint64_t firstBlock(uint32_t blockSize) { return (kHeaderSize + blockSize - 1) / blockSize; }

}  // namespace quern::fpt

namespace quern::endian {

inline uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t getLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t getLE64(const uint8_t* p) { return getLE32(p) | static_cast<uint64_t>(getLE32(p + 4)) << 32; }
inline uint16_t getBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t getBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

inline void putLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void putBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

}  // namespace quern::endian
