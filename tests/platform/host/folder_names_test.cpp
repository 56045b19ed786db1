// A folder's names answered from one watched listing are the look-ups'
// answers, whatever another program changes between the calls.
#include "platform/host/folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/support/temp_dir.h"

namespace quern {
namespace {

// Keeps one folder open by descriptor and a list of names to ask about. The order of names_ is the
// order of both answers, so holds() and lookedUp() can be compared element by element.
class WatchedNames : public testing::Test {
 protected:
  void SetUp() override {
    fd_ = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    for (const char* name : {"table", "memo", "link", "fifo", "sub"}) at(name);
    make("table");
    make("memo");
    ASSERT_EQ(::symlink("nowhere", at("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(at("sub"));
    // These do not exist yet. They are registered now so that their absence is part of the first
    // answers and their later appearance is noticed.
    for (const char* name : {"new", "new-2", "moved", "twin", "gone"}) at(name);
  }
  void TearDown() override { ::close(fd_); }

  std::string at(const std::string& name) {
    // Using a name also registers it, once, so a file a test touches is in the questions from then
    // on.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    return dir_.file(name);
  }
  void make(const std::string& name) { std::ofstream(at(name)) << "x"; }
  // What each name is by a look-up of its own.
  std::vector<bool> lookedUp() const {
    std::vector<bool> there;
    for (const std::string& name : names_) {
      struct stat st {};
      // The link itself is asked about, not its target: `link` points at `nowhere`, which is never
      // made, and must still count as there.
      there.push_back(::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
    }
    return there;
  }

  test::TempDir dir_;
  int fd_ = -1;
  std::vector<std::string> names_;
};

TEST_F(WatchedNames, AnswerAsLookUpsAfterEveryKindOfChange) {
  FolderNames names(fd_);
  ASSERT_EQ(names.holds(names_), lookedUp()) << "first call";
  ASSERT_EQ(names.holds(names_), lookedUp()) << "the listing";
  if (!names.watching()) GTEST_SKIP() << "a file system whose changes a watch may miss";
  // The steps run in this order and each starts from the folder the one before left: `memo` is
  // renamed away in the third and made again in the last.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"created", [&] { make("new"); }},
      {"removed", [&] { std::filesystem::remove(at("table")); }},
      {"renamed", [&] { std::filesystem::rename(at("memo"), at("moved")); }},
      {"renamed over another", [&] { std::filesystem::rename(at("new"), at("moved")); }},
      {"exchanged",
       [&] {
         make("twin");
         ASSERT_EQ(::renameat2(AT_FDCWD, at("twin").c_str(), AT_FDCWD, at("moved").c_str(), RENAME_EXCHANGE), 0);
       }},
      {"linked", [&] { ASSERT_EQ(::link(at("twin").c_str(), at("new-2").c_str()), 0); }},
      {"a link made", [&] { ASSERT_EQ(::symlink("twin", at("gone").c_str()), 0); }},
      {"a folder removed", [&] { std::filesystem::remove(at("sub")); }},
      {"made and removed",
       [&] {
         // `table` comes and goes between two calls, so its answer must stay "not there" while the
         // answer for `memo` changes.
         make("table");
         std::filesystem::remove(at("table"));
         make("memo");
       }},
  };
  for (const auto& [what, change] : changes) {
    change();
    EXPECT_EQ(names.holds(names_), lookedUp()) << what;
    EXPECT_TRUE(names.watching()) << what;
  }
}

// More changes than the kernel keeps notices of: the answers are still right,
// by look-ups.
TEST_F(WatchedNames, AnswerAsLookUpsWhenNoticesAreLost) {
  FolderNames names(fd_);
  names.holds(names_);
  names.holds(names_);
  if (!names.watching()) GTEST_SKIP() << "a file system whose changes a watch may miss";
  // This value stands if the system's limit cannot be opened for reading.
  long queued = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  // Each turn makes two changes or more, a creation and a removal, so queued / 2 + 1 turns pass
  // the limit: 8193 turns give at least 16386 for a limit of 16384.
  for (long i = 0; i <= queued / 2; ++i) {
    make("gone");
    std::filesystem::remove(at("gone"));
  }
  // Made after the flood, when its notice may be lost: an answer taken from the old listing would
  // still say `new` is missing.
  make("new");
  EXPECT_EQ(names.holds(names_), lookedUp());
  EXPECT_FALSE(names.watching());
}

}  // namespace
}  // namespace quern
