// The reading window: every view gives the file's bytes, and the bytes read
// from the file stay a small multiple of what the reading needs, also when
// some reads jump far away and back (memos out of record order).
#include "platform/table/rewrite/stream_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace quern::test {
namespace {

// A file in memory that counts what is read from it.
class CountingFile final : public File {
 public:
  explicit CountingFile(std::string bytes) : bytes_(std::move(bytes)) {}
  Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    ++reads;
    const size_t from = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    *got = std::min(n, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, *got);
    bytesRead += *got;
    return Status::ok();
  }
  Status write(uint64_t, const void*, size_t) override { return Status::invalid(path_, "read only"); }
  Status size(uint64_t* bytes) override {
    *bytes = bytes_.size();
    return Status::ok();
  }
  Status truncate(uint64_t) override { return Status::invalid(path_, "read only"); }
  Status sync() override { return Status::ok(); }
  Status lock() override { return Status::ok(); }
  const std::string& path() const override { return path_; }

  long reads = 0;
  uint64_t bytesRead = 0;

 private:
  std::string bytes_;
  std::string path_ = "counting";
};

std::string patterned(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + i / 977);
  return s;
}

struct AccessCase {
  const char* name;
  size_t fileSize;
  int jumpEvery;    // every n-th read goes far away (0: never)
  size_t pieceMax;  // pieces of 1..pieceMax bytes, with gaps as large
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class ReaderAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(ReaderAccess, ViewsGiveTheFilesBytesAndReadItAboutOnce) {
  const AccessCase& k = GetParam();
  const std::string bytes = patterned(k.fileSize);
  CountingFile file(bytes);
  table::Reader reader(file, bytes.size());
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> piece(1, k.pieceMax);
  std::uniform_int_distribution<uint64_t> anywhere(0, bytes.size() - k.pieceMax);
  uint64_t at = 0;
  uint64_t wanted = 0;
  long jumps = 0;
  for (long i = 1; at + k.pieceMax < bytes.size(); ++i) {
    const size_t n = piece(random);
    const bool jump = k.jumpEvery != 0 && i % k.jumpEvery == 0;
    const uint64_t offset = jump ? anywhere(random) : at;
    const uint8_t* p = nullptr;
    ASSERT_TRUE(reader.view(offset, n, &p).isOk()) << offset;
    ASSERT_EQ(std::memcmp(p, bytes.data() + offset, n), 0) << "view at " << offset;
    wanted += n;
    jumps += jump;
    if (!jump) at += n + piece(random) - 1;
  }
  EXPECT_GT(wanted, 0u);
  // The stream is read about once; a jump costs a small piece, not a window.
  const double budget = 1.25 * static_cast<double>(bytes.size()) + 16384.0 * static_cast<double>(jumps);
  EXPECT_LE(static_cast<double>(file.bytesRead), budget) << file.reads << " reads, " << jumps << " jumps";
}

INSTANTIATE_TEST_SUITE_P(Patterns, ReaderAccess,
                         ::testing::Values(AccessCase{"in_order_small_pieces", 24u << 20, 0, 300},
                                           AccessCase{"in_order_large_pieces", 24u << 20, 0, 200000},
                                           AccessCase{"one_in_twenty_far_away", 24u << 20, 20, 300},
                                           AccessCase{"one_in_three_far_away", 24u << 20, 3, 300},
                                           AccessCase{"large_pieces_far_away", 24u << 20, 4, 100000},
                                           AccessCase{"small_file", 3000, 5, 40}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(Reader, ReadsAndCopiesAcrossWindowsAndStopsAtTheEnd) {
  const std::string bytes = patterned(3u << 20);
  CountingFile file(bytes);
  table::Reader reader(file, bytes.size());
  // A far read, then a long read across several windows from elsewhere.
  std::string piece(100, '\0');
  ASSERT_TRUE(reader.read(2u << 20, piece.data(), piece.size()).isOk());
  EXPECT_EQ(piece, bytes.substr(2u << 20, 100));
  std::string lon(2500000, '\0');
  ASSERT_TRUE(reader.read(12345, lon.data(), lon.size()).isOk());
  EXPECT_EQ(lon, bytes.substr(12345, lon.size()));
  // Backwards, a little before the last read.
  ASSERT_TRUE(reader.read(12000, piece.data(), piece.size()).isOk());
  EXPECT_EQ(piece, bytes.substr(12000, 100));
  const uint8_t* p = nullptr;
  EXPECT_FALSE(reader.view(bytes.size() - 10, 20, &p).isOk());
  EXPECT_FALSE(reader.view(bytes.size() + 5000, 20, &p).isOk());
  EXPECT_FALSE(reader.view(0, reader.capacity() + 1, &p).isOk());
  ASSERT_TRUE(reader.view(bytes.size() - 10, 10, &p).isOk());
  EXPECT_EQ(std::memcmp(p, bytes.data() + bytes.size() - 10, 10), 0);
}

// A checksum kept from the file's start after a look has read past its
// header is the whole file's, and what the look read is not read again.
TEST(Reader, ChecksumFromTheStartAfterALookReadsOnlyWhatTheLookPassedOver) {
  struct Case {
    size_t fileSize;
    uint64_t lookFrom;  // where the look's first view was; SIZE_MAX: no look
  };
  const uint64_t none = SIZE_MAX;
  for (const Case& c :
       {Case{300000, 512}, Case{300000, 0}, Case{300000, none}, Case{3u << 20, 512}, Case{3u << 20, 2u << 20}}) {
    const std::string bytes = patterned(c.fileSize);
    CountingFile file(bytes);
    table::Reader reader(file, bytes.size());
    const uint8_t* p = nullptr;
    if (c.lookFrom != none) {
      ASSERT_TRUE(reader.view(c.lookFrom, 64, &p).isOk());
    }
    ASSERT_TRUE(reader.keepChecksumFromStart().isOk());
    // The stream goes on from the header, as a memo copier's does.
    for (uint64_t at = 512; at + 4096 <= bytes.size(); at += 4096) ASSERT_TRUE(reader.view(at, 4096, &p).isOk());
    uint32_t sum = 0;
    ASSERT_TRUE(reader.wholeChecksum(&sum).isOk());
    EXPECT_EQ(sum, table::crc32(0, bytes.data(), bytes.size())) << c.fileSize << " from " << c.lookFrom;
    if (c.lookFrom == 512) {
      EXPECT_LE(file.bytesRead, bytes.size() + 512) << c.fileSize;
    }
  }
}

// The checksum a switch's record notes is zlib's CRC-32: the known check
// value, and any split of a buffer gives the checksum of the whole, whatever
// the alignment of the pieces and their lengths around sixteen bytes.
TEST(Crc32, IsZlibsAndGoesOnAcrossPieces) {
  EXPECT_EQ(table::crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(table::crc32(0, "", 0), 0u);
  const std::string bytes = patterned(4099);
  auto bitwise = [&](size_t from, size_t n) {  // one bit at a time, the polynomial as zlib has it
    uint32_t c = ~0u;
    for (size_t i = from; i < from + n; ++i) {
      c ^= static_cast<uint8_t>(bytes[i]);
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  // Every length around the steps of sixteen and sixty-four bytes, from any alignment.
  for (size_t from = 0; from < 4; ++from)
    for (size_t n = 0; n < 300; ++n)
      ASSERT_EQ(table::crc32(0, bytes.data() + from, n), bitwise(from, n)) << n << " bytes from " << from;
  const uint32_t whole = bitwise(0, bytes.size());
  EXPECT_EQ(table::crc32(0, bytes.data(), bytes.size()), whole);
  for (size_t cut : {0, 1, 7, 15, 16, 17, 31, 33, 1000, 4098}) {
    const uint32_t head = table::crc32(0, bytes.data(), cut);
    EXPECT_EQ(table::crc32(head, bytes.data() + cut, bytes.size() - cut), whole) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace quern::test
