// The reading window: every view gives the file's bytes, and the bytes read
// from the file stay a small multiple of what the reading needs, also when
// some reads jump far away and back (memos out of record order). The
// writer's and the checksum's second threads: the same bytes and sums as one
// thread makes, and a failure stops the stream where one thread would stop.
#include "platform/table/rewrite/stream_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace quern::test {
namespace {

// A file in memory that counts what is read from it, by the test's thread
// and by all; its bytes may be read from two threads at once, or written by
// one thread at a time. It can take direct writes (alignment checked), and
// fail or throw at the n-th write, or hold fewer bytes than its size says.
// It notes the ranges whose cache it was told to drop and the reads that
// met them afterwards, and can keep the test's thread behind the others'
// reading (which the summing thread then always leads, as on a host whose
// page cache it fills).
struct Thrown {};
class CountingFile final : public File {
 public:
  explicit CountingFile(std::string bytes = "", uint64_t claimedSize = 0)
      : bytes_(std::move(bytes)), size_(claimedSize ? claimedSize : bytes_.size()) {}
  Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    if (readFails) return Status::ioError(path_, EIO, "injected");
    ++reads;
    const size_t from = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    *got = std::min(n, bytes_.size() - from);
    const bool own = std::this_thread::get_id() == owner_;
    if (own && othersFirst)
      while (othersReadTo < from + *got) std::this_thread::yield();
    std::memcpy(buffer, bytes_.data() + from, *got);
    bytesRead += *got;
    if (own) ownBytesRead += *got;
    std::lock_guard lock(dropM_);
    if (!own) othersReadTo = std::max<uint64_t>(othersReadTo, from + *got);
    for (const auto& [begin, end] : dropped_) readsOfDropped += from < end && begin < from + *got;
    return Status::ok();
  }
  void dropCached(uint64_t offset, uint64_t n) override {
    std::lock_guard lock(dropM_);
    dropped_.emplace_back(offset, offset + n);
    droppedBytes += n;
  }
  Status write(uint64_t offset, const void* data, size_t n) override { return put(offset, data, n, false); }
  Status writeDirect(uint64_t offset, const void* data, size_t n) override {
    if (!direct) return File::writeDirect(offset, data, n);
    if (offset % kDirectAlign || n % kDirectAlign || reinterpret_cast<uintptr_t>(data) % kDirectAlign)
      misaligned = true;
    return put(offset, data, n, true);
  }
  Status size(uint64_t* bytes) override {
    *bytes = size_;
    return Status::ok();
  }
  Status truncate(uint64_t) override { return Status::ok(); }
  Status sync() override { return Status::ok(); }
  Status lock() override { return Status::ok(); }
  const std::string& path() const override { return path_; }

  std::string bytes() const { return bytes_; }

  std::atomic<long> reads{0};
  std::atomic<uint64_t> bytesRead{0};
  std::atomic<uint64_t> ownBytesRead{0};  // by the thread that made the file
  bool direct = false;
  long failAt = 0, throwAt = 0;  // the n-th write fails, or throws
  bool readFails = false;
  std::atomic<long> writes{0};
  long directWrites = 0;
  bool misaligned = false;
  bool othersFirst = false;  // the test's thread reads only what another thread has read
  std::atomic<uint64_t> othersReadTo{0};
  std::atomic<uint64_t> droppedBytes{0};
  std::atomic<long> readsOfDropped{0};  // reads that met a range dropped before them

 private:
  Status put(uint64_t offset, const void* data, size_t n, bool viaDirect) {
    const long k = ++writes;
    if (k == throwAt) throw Thrown{};
    if (k == failAt) return Status::diskFull(path_, ENOSPC);
    if (bytes_.size() < offset + n) bytes_.resize(static_cast<size_t>(offset + n));
    std::memcpy(bytes_.data() + offset, data, n);
    directWrites += viaDirect;
    return Status::ok();
  }
  std::string bytes_;
  uint64_t size_;
  std::string path_ = "counting";
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex dropM_;
  std::vector<std::pair<uint64_t, uint64_t>> dropped_;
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
    // A file longer than a window is read for its checksum by a second
    // thread, once, beside the stream.
    const uint64_t summer = bytes.size() > reader.capacity() ? bytes.size() : 0;
    EXPECT_EQ(file.bytesRead - file.ownBytesRead, summer) << c.fileSize;
    if (c.lookFrom == 512) {
      EXPECT_LE(file.ownBytesRead, bytes.size() + 512) << c.fileSize;
    }
  }
}

// What a writer is given, piece by piece: appends small and large, zeros,
// records built in place; `expected` is what the file must hold.
void feed(table::Writer& w, std::string& expected, size_t capacity) {
  std::mt19937 random(11);
  const std::string text = patterned(3 * capacity + 777);
  for (int i = 0; i < 400; ++i) {
    const int kind = static_cast<int>(random() % 4);
    const size_t n = kind == 3 ? capacity + random() % (2 * capacity) : 1 + random() % 3000;
    if (kind == 0 || kind == 3) {
      const size_t at = random() % (text.size() - n);
      ASSERT_TRUE(w.append(text.data() + at, n).isOk());
      expected.append(text, at, n);
    } else if (kind == 1) {
      ASSERT_TRUE(w.zeros(n).isOk());
      expected.append(n, '\0');
    } else {
      uint8_t* p = nullptr;
      const size_t record = 1 + random() % 700;
      ASSERT_TRUE(w.claim(record, &p).isOk());
      for (size_t k = 0; k < record; ++k) p[k] = static_cast<uint8_t>('a' + (k + i) % 26);
      for (size_t k = 0; k < record; ++k) expected.push_back(static_cast<char>('a' + (k + i) % 26));
    }
    ASSERT_EQ(w.position(), expected.size());
  }
}

struct WriterCase {
  const char* name;
  size_t capacity;
  uint64_t start;
  bool direct;
};
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }
class WriterThread : public ::testing::TestWithParam<WriterCase> {};

// Whatever the pieces, the file holds exactly what was given, the pages
// whole from a page's start went past the cache, and never a misaligned one.
TEST_P(WriterThread, WritesWhatItIsGivenInPlace) {
  const WriterCase& k = GetParam();
  CountingFile file(std::string(k.start, 'h'));
  file.direct = k.direct;
  std::string expected(k.start, 'h');
  {
    table::Writer w(file, k.start, k.capacity);
    feed(w, expected, k.capacity);
    ASSERT_TRUE(w.flush().isOk());
    EXPECT_EQ(file.bytes(), expected);
    // After a flush a caller may write the file itself, and the writer goes on.
    ASSERT_TRUE(w.append("tail", 4).isOk());
    ASSERT_TRUE(w.flush().isOk());
  }
  EXPECT_EQ(file.bytes(), expected + "tail");
  EXPECT_FALSE(file.misaligned);
  if (k.direct && k.start % File::kDirectAlign == 0)
    EXPECT_GT(file.directWrites, 0);
  else
    EXPECT_EQ(file.directWrites, 0);
}

INSTANTIATE_TEST_SUITE_P(Buffers, WriterThread,
                         ::testing::Values(WriterCase{"pages_direct", 64 * 1024, 0, true},
                                           WriterCase{"pages_cached", 64 * 1024, 0, false},
                                           WriterCase{"odd_buffer_direct", 10000, 0, true},
                                           WriterCase{"one_page_direct", 4096, 0, true},
                                           WriterCase{"odd_start_direct", 64 * 1024, 1234, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A write that fails or throws stops the stream there: no write after it is
// made, and the caller meets its status (or its exception) at its next call
// that waits, at the latest its flush.
TEST(WriterThread, AFailedWriteStopsTheWritesAfterIt) {
  for (long at : {1, 2, 5}) {
    for (bool throws : {false, true}) {
      SCOPED_TRACE(std::to_string(at) + (throws ? " throws" : " fails"));
      CountingFile file;
      file.direct = true;
      (throws ? file.throwAt : file.failAt) = at;
      const std::string block(4096, 'x');
      Status seen;
      bool caught = false;
      {
        table::Writer w(file, 0, 4096);
        try {
          for (int i = 0; i < 50 && seen.isOk(); ++i) seen = w.append(block.data(), block.size());
          if (seen.isOk()) seen = w.flush();
        } catch (const Thrown&) {
          caught = true;
        }
      }
      EXPECT_EQ(file.writes, at);
      if (throws) {
        EXPECT_TRUE(caught);
      } else {
        EXPECT_EQ(seen.code(), Status::Code::DiskFull);
        EXPECT_EQ(seen.file(), "counting");
      }
    }
  }
}

// A file longer than a window is summed by a thread beside the reading: the
// same checksum as one read, whatever the windows did; a file that ends
// before its size, or a read that fails, is the checksum's error.
TEST(ReaderChecksum, BesideTheReadingIsTheWholeFilesAndItsFailures) {
  const std::string bytes = patterned(5u << 20);
  const uint32_t whole = table::crc32(0, bytes.data(), bytes.size());
  for (size_t head : {size_t{0}, size_t{32}}) {
    CountingFile file(bytes);
    table::Reader reader(file, bytes.size(), 256 * 1024);
    const uint8_t* p = nullptr;
    ASSERT_TRUE(reader.view(1000, 100, &p).isOk());
    reader.keepChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), head);
    for (uint64_t at = 0; at + 5000 < bytes.size(); at += 40000) ASSERT_TRUE(reader.view(at, 5000, &p).isOk());
    uint32_t sum = 0;
    ASSERT_TRUE(reader.wholeChecksum(&sum).isOk());
    EXPECT_EQ(sum, whole) << head;
    ASSERT_TRUE(reader.wholeChecksum(&sum).isOk());
    EXPECT_EQ(sum, whole) << "asked again";
  }
  {
    CountingFile shortFile(bytes, bytes.size() + 100);
    table::Reader reader(shortFile, bytes.size() + 100, 256 * 1024);
    ASSERT_TRUE(reader.keepChecksumFromStart().isOk());
    uint32_t sum = 0;
    const Status s = reader.wholeChecksum(&sum);
    EXPECT_EQ(s.code(), Status::Code::IoError);
    EXPECT_EQ(s.what(), "file ends early");
  }
  {
    CountingFile failing(bytes);
    failing.readFails = true;
    table::Reader reader(failing, bytes.size(), 256 * 1024);
    reader.keepChecksum(nullptr, 0);
    uint32_t sum = 0;
    EXPECT_EQ(reader.wholeChecksum(&sum).what(), "injected");
  }
  {
    // Given up before its end (the pass stopped): the thread is stopped and joined.
    CountingFile file(bytes);
    table::Reader reader(file, bytes.size(), 256 * 1024);
    reader.keepChecksum(nullptr, 0);
  }
}

// A file the pass replaces has its cache dropped behind both reads by the
// summing thread, and no read in order ever meets a dropped range: only a
// read back before the window (a memo out of order) may, and it still gets
// the file's bytes; once reads have gone back so far, reads as far back are
// kept. A file kept keeps its cache.
TEST(ReaderChecksum, DropsTheCacheOnlyOfWhatBothReadsHavePassed) {
  enum class Back { Never, OnceToTheStart, NowAndThen };
  struct Case {
    const char* name;
    table::Reader::Passed passed;
    Back back;
    long readsOfDropped;  // at most
  };
  const std::string bytes = patterned(48u << 20);
  const uint32_t whole = table::crc32(0, bytes.data(), bytes.size());
  const uint64_t stepBack = 5u << 20;
  for (const Case& c : {Case{"dropped", table::Reader::Passed::Dropped, Back::Never, 0},
                        Case{"dropped, one read back", table::Reader::Passed::Dropped, Back::OnceToTheStart, 1},
                        Case{"dropped, reads back now and then", table::Reader::Passed::Dropped, Back::NowAndThen, 1},
                        Case{"kept", table::Reader::Passed::Kept, Back::OnceToTheStart, 0}}) {
    CountingFile file(bytes);
    file.othersFirst = true;
    table::Reader reader(file, bytes.size());
    ASSERT_TRUE(reader.keepChecksumFromStart(c.passed).isOk()) << c.name;
    const uint8_t* p = nullptr;
    auto look = [&](uint64_t at) {
      ASSERT_TRUE(reader.view(at, 3000, &p).isOk()) << c.name;
      ASSERT_EQ(std::memcmp(p, bytes.data() + at, 3000), 0) << c.name << " at " << at;
    };
    long views = 0;
    bool wentBack = false;
    for (uint64_t at = 512; at + 3000 <= bytes.size(); at += 3000 + at % 97) {
      look(at);
      ++views;
      if (c.back == Back::OnceToTheStart && !wentBack && at > (44u << 20)) {
        wentBack = true;
        look(100);
      }
      if (c.back == Back::NowAndThen && views % 500 == 0 && at > stepBack) look(at - stepBack);
    }
    uint32_t sum = 0;
    ASSERT_TRUE(reader.wholeChecksum(&sum).isOk()) << c.name;
    EXPECT_EQ(sum, whole) << c.name;
    if (c.passed == table::Reader::Passed::Kept) {
      EXPECT_EQ(file.droppedBytes, 0u) << c.name;
    } else {
      EXPECT_GT(file.droppedBytes, 0u) << c.name;
    }
    EXPECT_LE(file.readsOfDropped, c.readsOfDropped) << c.name;
    if (c.back == Back::OnceToTheStart && c.passed == table::Reader::Passed::Dropped) {
      EXPECT_EQ(file.readsOfDropped, 1) << c.name;
    }
  }
}

// The checksum a switch's record notes is zlib's CRC-32: the known check
// value, and any split of a buffer gives the checksum of the whole, whatever
// the alignment of the pieces and their lengths around the steps of sixteen,
// sixty-four and 256 bytes.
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
  // Every length up to several of the widest steps, from any alignment.
  for (size_t from = 0; from < 4; ++from)
    for (size_t n = 0; n < 1100; ++n)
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
