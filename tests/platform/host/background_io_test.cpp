#include "platform/host/background_io.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/support/temp_dir.h"

namespace quern {
namespace {

std::unique_ptr<File> lockedFile(const std::string& path) {
  std::unique_ptr<File> f;
  OpenMode mode;
  mode.write = mode.create = true;
  if (!hostEnv().open(path, mode, &f).isOk() || !f->lock().isOk()) return nullptr;
  return f;
}

// A lock belongs to its handle: a second handle gets it only once the first is closed.
bool lockFree(const std::string& path) { return lockedFile(path) != nullptr; }

TEST(CloseLater, EveryHandleIsClosedOnceTheRunWaits) {
  test::TempDir dir;
  std::vector<std::string> paths;
  // More files than the worker holds at once: handing over waits for it.
  for (size_t i = 0; i < 3 * kMaxClosing; ++i) {
    paths.push_back(dir.file("F" + std::to_string(i)));
    std::unique_ptr<File> f = lockedFile(paths.back());
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(lockFree(paths.back()));
    hostEnv().closeLater(std::move(f));
  }
  hostEnv().finishClosing();
  for (const std::string& path : paths) EXPECT_TRUE(lockFree(path)) << path;
  EXPECT_FALSE(finishBackgroundCloses()) << "nothing is left to wait for";
}

TEST(CloseLater, AForkedChildClosesAtOnce) {
  test::TempDir dir;
  hostEnv().closeLater(lockedFile(dir.file("started")));  // the worker runs in this process
  hostEnv().finishClosing();
  const pid_t child = ::fork();
  if (child == 0) {
    // No worker here: the handle must be closed before the call returns.
    std::unique_ptr<File> f = lockedFile(dir.file("child"));
    if (f == nullptr) ::_exit(2);
    hostEnv().closeLater(std::move(f));
    ::_exit(lockFree(dir.file("child")) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

std::string patternOf(size_t i) { return std::string(64 * 1024 + i, static_cast<char>('a' + i % 26)); }

// A handle whose writeback was started beside the run is closed only once the
// worker has sent it: closed at once, the descriptor could be another file's
// by then. What was written reads back whole.
TEST(WritebackBeside, AHandleClosedAtOnceWaitsForItsWriteback) {
  test::TempDir dir;
  for (size_t i = 0; i < 300; ++i) {
    std::unique_ptr<File> f = lockedFile(dir.file("W" + std::to_string(i)));
    ASSERT_NE(f, nullptr);
    const std::string bytes = patternOf(i);
    ASSERT_TRUE(f->write(0, bytes.data(), bytes.size()).isOk());
    f->startWriteback(0, bytes.size());
  }
  for (size_t i = 0; i < 300; ++i) EXPECT_EQ(test::slurp(dir.file("W" + std::to_string(i))), patternOf(i)) << i;
}

TEST(WritebackBeside, AForkedChildSendsItAtOnce) {
  test::TempDir dir;
  {
    std::unique_ptr<File> f = lockedFile(dir.file("started"));  // the worker runs in this process
    f->startWriteback(0, 0);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);  // a child waiting for a worker it does not have never ends
    std::unique_ptr<File> f = lockedFile(dir.file("child"));
    if (f == nullptr || !f->write(0, "x", 1).isOk()) ::_exit(2);
    f->startWriteback(0, 1);
    f.reset();
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace quern
