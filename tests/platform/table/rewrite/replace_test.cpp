// The intent record and recovery: a damaged intent never drives a rename,
// a whole one is completed from wherever it stopped.
#include "platform/table/rewrite/replace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/table/table_test_util.h"

namespace quern::test {
namespace {

using table::Move;
using table::WorkNames;

const std::vector<Move> kMoves = {{"T.DBF.qrn-new", "T.DBF"}, {"T.DBF.qrn-memo", "T.FPT"}};

TEST(Intent, EveryTruncationAndEveryFlippedByteIsRefused) {
  const std::string whole = table::encodeIntent(kMoves);
  std::vector<Move> out;
  ASSERT_TRUE(table::decodeIntent(whole, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].from, "T.DBF.qrn-memo");
  EXPECT_EQ(out[1].to, "T.FPT");
  for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(table::decodeIntent(whole.substr(0, n), &out)) << n;
  for (size_t i = 0; i < whole.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = whole;
      bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
      EXPECT_FALSE(table::decodeIntent(bad, &out)) << i << ":" << bit;
    }
  EXPECT_FALSE(table::decodeIntent(whole + "x", &out));
}

TEST(Intent, NamesCannotReachOutsideTheFolder) {
  std::vector<Move> out;
  for (const Move& m : {Move{"../T.DBF", "T.DBF"}, Move{"a", "/etc/passwd"}, Move{"..", "T.DBF"}, Move{"", "T.DBF"}})
    EXPECT_FALSE(table::decodeIntent(table::encodeIntent({m}), &out)) << m.from << " -> " << m.to;
}

class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    names_ = {dir_.path(), "T.DBF"};
    spit(dir_.file("T.DBF"), "old table");
    spit(dir_.file("T.FPT"), "old memo");
    spit(dir_.file("T.DBF.qrn-new"), "new table");
    spit(dir_.file("T.DBF.qrn-memo"), "new memo");
  }
  // The intent as the engine writes it, with the stamps of the files as they are now.
  std::string stampedIntent(std::vector<Move> moves = kMoves) {
    for (Move& m : moves) {
      DirEntry from, to;
      EXPECT_TRUE(hostEnv().stat(dir_.file(m.from), &from).isOk());
      EXPECT_TRUE(hostEnv().stat(dir_.file(m.to), &to).isOk());
      m.installed = stampOf(from);
      m.replaced = stampOf(to);
    }
    return table::encodeIntent(moves);
  }
  TempDir dir_;
  WorkNames names_;
};

TEST_F(Recovery, TornIntentRemovesTheNewFiles) {
  spit(dir_.file("T.DBF.qrn-intent"), table::encodeIntent(kMoves).substr(0, 20));
  bool changed = true;
  ASSERT_TRUE(table::recover(hostEnv(), names_, &changed).isOk());
  EXPECT_FALSE(changed);
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table");
  EXPECT_EQ(slurp(dir_.file("T.FPT")), "old memo");
  EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

TEST_F(Recovery, WholeIntentIsCompletedFromWhereItStopped) {
  spit(dir_.file("T.DBF.qrn-intent"), stampedIntent());
  std::rename(dir_.file("T.DBF.qrn-new").c_str(), dir_.file("T.DBF").c_str());  // the first move was done
  bool changed = false;
  ASSERT_TRUE(table::recover(hostEnv(), names_, &changed).isOk());
  EXPECT_TRUE(changed);
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "new table");
  EXPECT_EQ(slurp(dir_.file("T.FPT")), "new memo");
  EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

// After a crash another program changed the files before the next open: in
// the window before the renames (the old files whole) or between them (the
// new table beside the old memo file). Recovery keeps what that program left,
// sets the new files aside under names that say what they are, and says so.
TEST_F(Recovery, AnotherProgramsChangeAfterACrashIsNeverDiscarded) {
  struct Case {
    const char* name;
    bool firstRenameDone;
    const char* file;  // changed by the other program
    bool sameSize;     // written in place, the size kept
  };
  for (const Case& k : {Case{"before_the_renames_table_appended", false, "T.DBF", false},
                        Case{"before_the_renames_memo_edited_in_place", false, "T.FPT", true},
                        Case{"between_the_renames_memo_appended", true, "T.FPT", false},
                        Case{"between_the_renames_new_table_edited_in_place", true, "T.DBF", true}}) {
    SCOPED_TRACE(k.name);
    SetUp();
    spit(dir_.file("T.DBF.qrn-intent"), stampedIntent());
    if (k.firstRenameDone) std::rename(dir_.file("T.DBF.qrn-new").c_str(), dir_.file("T.DBF").c_str());
    const std::string before = slurp(dir_.file(k.file));
    usleep(20000);  // modification times are kept in ticks of a few milliseconds
    std::string edited = before;
    if (k.sameSize)
      edited[0] = 'E';
    else
      edited += " and a record";
    spit(dir_.file(k.file), edited);
    const std::string table = slurp(dir_.file("T.DBF")), memo = slurp(dir_.file("T.FPT"));

    const Status s = table::recover(hostEnv(), names_);
    EXPECT_EQ(s.code(), Status::Code::Corruption);
    EXPECT_NE(s.what().find("T.DBF.unused-new-memo"), std::string::npos) << s.what();
    EXPECT_EQ(slurp(dir_.file("T.DBF")), table);
    EXPECT_EQ(slurp(dir_.file("T.FPT")), memo);
    EXPECT_EQ(slurp(dir_.file("T.DBF.unused-new-memo")), "new memo");
    if (!k.firstRenameDone) {
      EXPECT_EQ(slurp(dir_.file("T.DBF.unused-new-table")), "new table");
      EXPECT_EQ(listFolder(dir_.path()),
                (std::vector<std::string>{"T.DBF", "T.DBF.unused-new-memo", "T.DBF.unused-new-table", "T.FPT"}));
    } else {
      EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.DBF.unused-new-memo", "T.FPT"}));
      // The new table's records refer to the memos set aside: the line says where they are.
      EXPECT_NE(s.what().find("мемо записей таблицы в T.DBF.unused-new-memo"), std::string::npos) << s.what();
    }
    // While the files set aside are there the table is refused, and nothing changes.
    const std::vector<std::string> left = listFolder(dir_.path());
    const Status again = table::recover(hostEnv(), names_);
    EXPECT_EQ(again.code(), Status::Code::Corruption);
    EXPECT_NE(again.what().find("T.DBF.unused-new-memo"), std::string::npos) << again.what();
    EXPECT_EQ(listFolder(dir_.path()), left);
    // Once a person took them away, the table opens again.
    for (const auto& name : left)
      if (name.find(".unused-new-") != std::string::npos) std::remove(dir_.file(name).c_str());
    EXPECT_TRUE(table::recover(hostEnv(), names_).isOk());
    for (const auto& name : listFolder(dir_.path())) std::remove(dir_.file(name).c_str());
  }
}

// A second crash with another change never sets its files aside over the
// first ones: the table is refused while those are there, and they stay.
TEST_F(Recovery, ASecondSetAsideNeverReplacesTheFirst) {
  spit(dir_.file("T.DBF.unused-new-memo"), "the first set-aside");
  spit(dir_.file("T.DBF.qrn-intent"), stampedIntent());
  usleep(20000);
  spit(dir_.file("T.DBF"), "old table, edited");
  const Status s = table::recover(hostEnv(), names_);
  EXPECT_EQ(s.code(), Status::Code::Corruption);
  EXPECT_NE(s.what().find("T.DBF.unused-new-memo"), std::string::npos) << s.what();
  EXPECT_EQ(slurp(dir_.file("T.DBF.unused-new-memo")), "the first set-aside");
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table, edited");
}

// Only moves of the table's own working names onto its own files are obeyed.
TEST_F(Recovery, AnIntentThatMovesOtherFilesIsNotObeyed) {
  spit(dir_.file("OLD.DBF"), "someone's table");
  for (const std::vector<Move>& moves :
       {std::vector<Move>{{"OLD.DBF", "T.DBF"}}, std::vector<Move>{{"T.DBF.qrn-new", "OTHER.DBF"}},
        std::vector<Move>{{"T.DBF.qrn-memo", "T.DBF"}}}) {
    SCOPED_TRACE(moves[0].from + " -> " + moves[0].to);
    spit(dir_.file("OTHER.DBF"), "other");
    spit(dir_.file("T.DBF.qrn-intent"), stampedIntent(moves));
    EXPECT_TRUE(table::recover(hostEnv(), names_).isOk());
    EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table");
    EXPECT_EQ(slurp(dir_.file("OLD.DBF")), "someone's table");
    EXPECT_EQ(slurp(dir_.file("OTHER.DBF")), "other");
    EXPECT_EQ(slurp(dir_.file("T.DBF.qrn-new")), "new table");
  }
}

// An intent whose new files are gone and whose old ones are untouched was
// withdrawn before its first rename: it goes, and nothing moves.
TEST_F(Recovery, AWithdrawnIntentGoes) {
  spit(dir_.file("T.DBF.qrn-intent"), stampedIntent());
  std::remove(dir_.file("T.DBF.qrn-new").c_str());
  bool changed = true;
  ASSERT_TRUE(table::recover(hostEnv(), names_, &changed).isOk());
  EXPECT_FALSE(changed);
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table");
  EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

TEST_F(Recovery, WithoutIntentLeftoversGoAndAnUnownedSharedTemporaryOfOursToo) {
  for (const std::string& leftover : {std::string(), std::string(16, '\0') + std::string("QrnWork\0", 8) + "memos"}) {
    spit(dir_.file("$$$$$$$$.FPT"), leftover);
    ASSERT_TRUE(table::recover(hostEnv(), names_).isOk());
    EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table");
    EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
    SetUp();
  }
  // Not made by the engine (no marker): another program's file, left alone.
  spit(dir_.file("$$$$$$$$.FPT"), "a user's memo file");
  ASSERT_TRUE(table::recover(hostEnv(), names_).isOk());
  EXPECT_EQ(slurp(dir_.file("$$$$$$$$.FPT")), "a user's memo file");
}

TEST_F(Recovery, ASharedTemporaryInUseStays) {
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(hostEnv().openFolder(dir_.path(), &folder).isOk());
  std::unique_ptr<File> owner;
  ASSERT_TRUE(table::acquireSharedTemp(*folder, &owner).isOk());
  std::unique_ptr<File> second;
  EXPECT_EQ(table::acquireSharedTemp(*folder, &second).code(), Status::Code::Busy);
  ASSERT_TRUE(table::recover(hostEnv(), names_).isOk());
  EXPECT_TRUE(fileExists(dir_.file("$$$$$$$$.FPT")));
}

}  // namespace
}  // namespace quern::test
