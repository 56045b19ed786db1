// Memo references: what decodeRef reads and encodeRef writes at each width,
// the usual width (read and written whole) agreeing with the others, and what
// refWritten accepts is exactly what encodeRef writes.
#include "platform/table/memo_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quern::test {
namespace {

using Kind = fpt::Ref::Kind;

fpt::Ref decoded(const std::string& field) {
  return fpt::decodeRef(reinterpret_cast<const uint8_t*>(field.data()), static_cast<uint32_t>(field.size()));
}

TEST(MemoReference, DecodesEachForm) {
  struct Case {
    std::string field;
    Kind kind;
    uint64_t block;
    bool zeroPadded;
  };
  const Case cases[] = {
      {"       123", Kind::Block, 123, false},
      {"0000000123", Kind::Block, 123, true},
      {"123       ", Kind::Block, 123, false},
      {"  0000123 ", Kind::Block, 123, true},
      {std::string("\0\0\0\0\0\0\0" "123", 10), Kind::Block, 123, false},
      {std::string("123\0 \0 \0 \0", 10), Kind::Block, 123, false},
      {"9999999999", Kind::Block, 9999999999, false},
      {"4294967296", Kind::Block, 4294967296, false},
      {"         1", Kind::Block, 1, false},
      {"1         ", Kind::Block, 1, false},
      {"    7     ", Kind::Block, 7, false},
      {"          ", Kind::None, 0, false},
      {std::string(10, '\0'), Kind::None, 0, false},
      {"0000000000", Kind::None, 0, true},
      {"         0", Kind::None, 0, true},
      {"  12 3    ", Kind::Bad, 0, false},
      {"1        2", Kind::Bad, 0, false},
      {"      12a4", Kind::Bad, 0, false},
      {"      -123", Kind::Bad, 0, false},
      {"      +123", Kind::Bad, 0, false},
      {"     12/34", Kind::Bad, 0, false},  // the bytes either side of the digits
      {"     12:34", Kind::Bad, 0, false},
      {"\t      123", Kind::Bad, 0, false},
      {"       12\xB3", Kind::Bad, 0, false},
      {"\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB1\xB2\xB3", Kind::Bad, 0, false},
      // Other widths.
      {"123", Kind::Block, 123, false},
      {"  9", Kind::Block, 9, false},
      {"   ", Kind::None, 0, false},
      {"1 2", Kind::Bad, 0, false},
      {"99999999999999999999", Kind::Bad, 0, false},  // past 64 bits
      {"18446744073709551606", Kind::Block, 18446744073709551606u, false},
      {"      00000000001", Kind::Block, 1, true},
      {std::string("\x7b\0\0\0", 4), Kind::Block, 123, false},
      {std::string("\xff\xff\xff\xff", 4), Kind::Block, 0xFFFFFFFF, false},
      {std::string("\0\0\0\0", 4), Kind::None, 0, false},
      {"    ", Kind::Block, 0x20202020, false},  // binary: the bytes are the number
  };
  for (const Case& c : cases) {
    const fpt::Ref ref = decoded(c.field);
    EXPECT_EQ(ref.kind, c.kind) << "[" << c.field << "]";
    if (c.kind == Kind::Bad) continue;
    EXPECT_EQ(ref.block, c.block) << "[" << c.field << "]";
    EXPECT_EQ(ref.zeroPadded, c.zeroPadded) << "[" << c.field << "]";
  }
}

TEST(MemoReference, EncodesEachForm) {
  struct Case {
    uint64_t block;
    bool zeroPadded;
    uint32_t length;
    const char* written;  // nullptr: does not fit
  };
  const Case cases[] = {
      {123, false, 10, "       123"},
      {123, true, 10, "0000000123"},
      {0, false, 10, "         0"},
      {0, true, 10, "0000000000"},
      {7, false, 10, "         7"},
      {10, false, 10, "        10"},
      {99, true, 10, "0000000099"},
      {100, false, 10, "       100"},
      {1234567, false, 10, "   1234567"},
      {12345678, true, 10, "0012345678"},
      {4294967296, false, 10, "4294967296"},
      {9999999999, false, 10, "9999999999"},
      {10000000000, false, 10, nullptr},
      {UINT64_MAX, true, 10, nullptr},
      {999, false, 3, "999"},
      {1000, false, 3, nullptr},
      {5, true, 3, "005"},
      {10000000000, false, 11, "10000000000"},
      {UINT64_MAX, false, 20, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    fpt::Ref like;
    like.zeroPadded = c.zeroPadded;
    std::string field(c.length, 'x');
    const bool fits = fpt::encodeRef(c.block, like, reinterpret_cast<uint8_t*>(field.data()), c.length);
    EXPECT_EQ(fits, c.written != nullptr) << c.block << " in " << c.length;
    // A reference that does not fit leaves the field as it was.
    EXPECT_EQ(field, c.written ? c.written : std::string(c.length, 'x')) << c.block << " in " << c.length;
  }
}

// The usual width is read and written on a path of its own: a field of it
// reads as the same field with one more blank in front, and a block is
// written as in the wider field without its first byte.
TEST(MemoReference, UsualWidthAgreesWithTheOthers) {
  const char alphabet[] = {' ', '\0', '0', '1', '5', '9', '/', ':', 'a', '\t', '\xB5'};
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string field(10, ' ');
    // Mostly fields of the usual shape, the rest anything.
    const bool shaped = n % 2 == 0;
    const size_t from = random() % 11, to = from + random() % (11 - from);
    for (size_t i = 0; i < field.size(); ++i)
      field[i] = shaped && (i < from || i >= to) ? " \0"[random() % 2]
                 : shaped                        ? "0123456789"[random() % 10]
                                                 : alphabet[random() % sizeof alphabet];
    const fpt::Ref usual = decoded(field), wider = decoded(" " + field);
    ASSERT_EQ(usual.kind, wider.kind) << "[" << field << "]";
    if (usual.kind == Kind::Bad) continue;
    EXPECT_EQ(usual.block, wider.block) << "[" << field << "]";
    EXPECT_EQ(usual.zeroPadded, wider.zeroPadded) << "[" << field << "]";

    for (const uint64_t block : {usual.block, usual.block + 1, usual.block / 7, uint64_t{random()}}) {
      if (block > 9999999999) continue;
      uint8_t ten[10], eleven[11];
      ASSERT_TRUE(fpt::encodeRef(block, usual, ten, 10)) << block;
      ASSERT_TRUE(fpt::encodeRef(block, usual, eleven, 11)) << block;
      EXPECT_EQ(eleven[0], usual.zeroPadded ? '0' : ' ');
      EXPECT_EQ(std::memcmp(ten, eleven + 1, 10), 0) << block;
      EXPECT_TRUE(fpt::refWritten(block, usual, ten, 10)) << block;
      const fpt::Ref back = fpt::decodeRef(ten, 10);
      EXPECT_EQ(back.block, block);
      EXPECT_EQ(back.kind, block == 0 ? Kind::None : Kind::Block);
    }
  }
}

// Each count of digits, at its edges, both paddings: as the wider field writes it.
TEST(MemoReference, UsualWidthWritesEveryCountOfDigits) {
  std::vector<uint64_t> blocks{0};
  for (uint64_t power = 1; power <= 1000000000; power *= 10)
    for (uint64_t block : {power - 1, power, power + 1, 2 * power - 1, 5 * power, 10 * power - 1})
      blocks.push_back(block);
  for (const bool zeroPadded : {false, true})
    for (const uint64_t block : blocks) {
      fpt::Ref like;
      like.zeroPadded = zeroPadded;
      uint8_t ten[10], eleven[11];
      ASSERT_TRUE(fpt::encodeRef(block, like, ten, 10)) << block;
      ASSERT_TRUE(fpt::encodeRef(block, like, eleven, 11)) << block;
      EXPECT_EQ(std::string(ten, ten + 10), std::string(eleven + 1, eleven + 11)) << block << " " << zeroPadded;
    }
}

// Powers of two by a shift, the other block sizes by a division: the same count.
TEST(MemoBlocks, AMemoTakesItsSizeInWholeBlocks) {
  struct Case {
    uint64_t size;
    uint32_t blockSize;
    uint64_t blocks;
  };
  const Case cases[] = {
      {8, 64, 1},       {64, 64, 1},         {65, 64, 2},       {128, 64, 2},      {129, 64, 3},
      {8, 1, 8},        {1, 2, 1},           {3, 2, 2},         {512, 512, 1},     {513, 512, 2},
      {8, 65535, 1},    {65535, 65535, 1},   {65536, 65535, 2}, {8, 32768, 1},     {65537, 32768, 3},
      {100, 48, 3},     {96, 48, 2},         {97, 48, 3},       {0x100000007, 16, 0x10000001},
      {0x100000007, 48, 0x5555556}, {0x100000000 + 7, 1, 0x100000007},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fpt::blocksFor(c.size, c.blockSize), c.blocks) << c.size << " / " << c.blockSize;
}

TEST(MemoReference, WrittenIsWhatEncodingWouldWrite) {
  // Fields as records hold them: blank- and zero-padded, left-aligned, too
  // many digits, the binary form; each against blocks near the one it names.
  const std::string fields[] = {"       123",
                                "0000000123",
                                "123       ",
                                "  0000123 ",
                                "9999999999",
                                "         1",
                                "      1234",
                                "  12 3    ",
                                std::string("\x7b\0\0\0", 4),
                                std::string("\0\0\0\0", 4)};
  for (const std::string& field : fields) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(field.data());
    const auto length = static_cast<uint32_t>(field.size());
    const fpt::Ref like = fpt::decodeRef(bytes, length);
    for (uint64_t block : {uint64_t{0}, uint64_t{1}, uint64_t{12}, uint64_t{123}, uint64_t{1234}, uint64_t{9999999999},
                           uint64_t{10000000000}, uint64_t{0x100000000}}) {
      uint8_t encoded[10] = {};
      const bool fits = fpt::encodeRef(block, like, encoded, length);
      EXPECT_EQ(fpt::refWritten(block, like, bytes, length), fits && std::memcmp(encoded, bytes, length) == 0)
          << "[" << field << "] " << block;
    }
  }
}

}  // namespace
}  // namespace quern::test
