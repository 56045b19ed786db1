// The host's direct writes: pages past the cache, then the cache again for
// the calls that need it, on one handle; an alignment the system refuses
// is Unsupported and leaves the same bytes to write().
#include "platform/host/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/support/temp_dir.h"

namespace quern {
namespace {

TEST(HostFile, DirectWritesMixWithTheCacheOnOneHandle) {
  test::TempDir dir;
  const std::string path = dir.file("D.BIN");
  std::unique_ptr<File> f;
  OpenMode mode;
  mode.write = mode.create = true;
  ASSERT_TRUE(hostEnv().open(path, mode, &f).isOk());
  constexpr size_t kPages = 16 * File::kDirectAlign;
  void* raw = std::aligned_alloc(File::kDirectAlign, kPages);
  ASSERT_NE(raw, nullptr);
  std::unique_ptr<void, decltype(&std::free)> pages(raw, &std::free);
  std::memset(raw, 'p', kPages);
  std::string expected(kPages, 'p');
  const Status direct = f->writeDirect(0, raw, kPages);
  if (direct.code() == Status::Code::Unsupported) GTEST_SKIP() << "no direct writes in " << dir.path();
  ASSERT_TRUE(direct.isOk()) << direct.what();
  // Misaligned: refused, nothing written, and write() takes the same bytes.
  const Status odd = f->writeDirect(kPages, static_cast<char*>(raw) + 1, 100);
  EXPECT_EQ(odd.code(), Status::Code::Unsupported);
  ASSERT_TRUE(f->write(kPages, static_cast<char*>(raw) + 1, 100).isOk());
  expected.append(100, 'p');
  // A header over the first page, written through the cache after the direct pages.
  ASSERT_TRUE(f->write(0, "HEAD", 4).isOk());
  expected.replace(0, 4, "HEAD");
  std::string back(expected.size() + 10, '\0');
  size_t got = 0;
  ASSERT_TRUE(f->read(0, back.data(), back.size(), &got).isOk());
  back.resize(got);
  EXPECT_EQ(back, expected);
  ASSERT_TRUE(f->sync().isOk());
  f.reset();
  EXPECT_EQ(test::slurp(path), expected);
}

}  // namespace
}  // namespace quern
