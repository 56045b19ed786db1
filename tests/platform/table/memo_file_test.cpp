// Memo references: what refWritten accepts is exactly what encodeRef writes.
#include "platform/table/memo_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quern::test {
namespace {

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
