// The intent record and recovery: a damaged intent never drives a rename,
// a whole one is completed from wherever it stopped.
#include <gtest/gtest.h>

#include "platform/table/replace.h"
#include "table_test_util.h"

namespace quern::testing {
namespace {

using table::Move;
using table::WorkNames;

// The order is part of the data: the table is moved first and the memo second, which lets a
// recovery test play a stop between the two. The names are bare file names, and each source is a
// file that the fixture's SetUp creates.
const std::vector<Move> kMoves = {{"T.DBF.qrn-new", "T.DBF"}, {"T.DBF.qrn-memo", "T.FPT"}};

TEST(Intent, EveryTruncationAndEveryFlippedByteIsRefused) {
  const std::string whole = table::encodeIntent(kMoves);
  std::vector<Move> out;
  ASSERT_TRUE(table::decodeIntent(whole, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].from, "T.DBF.qrn-memo");
  EXPECT_EQ(out[1].to, "T.FPT");
  // Each proper prefix is tried, from the empty string up to one byte short of the whole record.
  for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(table::decodeIntent(whole.substr(0, n), &out)) << n;
  for (size_t i = 0; i < whole.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = whole;
      // Flipping one bit makes the copy differ from the whole record in exactly that bit, and a
      // fresh copy is taken each time so damage does not add up.
      bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
      EXPECT_FALSE(table::decodeIntent(bad, &out)) << i << ":" << bit;
    }
  EXPECT_FALSE(table::decodeIntent(whole + "x", &out));
}

TEST(Intent, NamesCannotReachOutsideTheFolder) {
  std::vector<Move> out;
  // Each pair has one bad name, on either side of the move, next to an ordinary one, so the
  // refusal is owed to the bad name.
  for (const Move& m : {Move{"../T.DBF", "T.DBF"}, Move{"a", "/etc/passwd"}, Move{"..", "T.DBF"}, Move{"", "T.DBF"}})
    EXPECT_FALSE(table::decodeIntent(table::encodeIntent({m}), &out)) << m.from << " -> " << m.to;
}

class Recovery : public ::testing::Test {
 protected:
  // The old pair and the finished new pair lie side by side with no intent yet; each test then
  // adds the state it recovers from.
  void SetUp() override {
    names_ = {dir_.path(), "T.DBF"};
    spit(dir_.file("T.DBF"), "old table");
    spit(dir_.file("T.FPT"), "old memo");
    spit(dir_.file("T.DBF.qrn-new"), "new table");
    spit(dir_.file("T.DBF.qrn-memo"), "new memo");
  }
  TempDir dir_;
  WorkNames names_;
};

TEST_F(Recovery, TornIntentRemovesTheNewFiles) {
  spit(dir_.file("T.DBF.qrn-intent"), table::encodeIntent(kMoves).substr(0, 20));
  // Starts as the opposite of the expected answer, so recover has to write false itself.
  bool changed = true;
  ASSERT_TRUE(table::recover(hostEnv(), names_, &changed).isOk());
  EXPECT_FALSE(changed);
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table");
  EXPECT_EQ(slurp(dir_.file("T.FPT")), "old memo");
  // The exact listing also proves that the torn intent file is gone, not just the two new files.
  EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

TEST_F(Recovery, WholeIntentIsCompletedFromWhereItStopped) {
  spit(dir_.file("T.DBF.qrn-intent"), table::encodeIntent(kMoves));
  // After this rename the first move has no source file left, so recovery must accept that and
  // still carry out the second.
  std::rename(dir_.file("T.DBF.qrn-new").c_str(), dir_.file("T.DBF").c_str());  // the first move was done
  bool changed = false;
  ASSERT_TRUE(table::recover(hostEnv(), names_, &changed).isOk());
  EXPECT_TRUE(changed);
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "new table");
  EXPECT_EQ(slurp(dir_.file("T.FPT")), "new memo");
  EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

TEST_F(Recovery, WithoutIntentLeftoversGoAndAnUnownedSharedTemporaryToo) {
  // Nobody has acquired this file here, unlike in the next test, so recovery may delete it along
  // with the unfinished new files.
  spit(dir_.file("$$$$$$$$.FPT"), "leftover");
  ASSERT_TRUE(table::recover(hostEnv(), names_).isOk());
  EXPECT_EQ(slurp(dir_.file("T.DBF")), "old table");
  EXPECT_EQ(listFolder(dir_.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

TEST_F(Recovery, ASharedTemporaryInUseStays) {
  // The handle has to live until the end of the test: it is what marks the shared temporary as in
  // use while recover runs.
  std::unique_ptr<File> owner;
  ASSERT_TRUE(table::acquireSharedTemp(hostEnv(), dir_.path(), &owner).isOk());
  std::unique_ptr<File> second;
  EXPECT_EQ(table::acquireSharedTemp(hostEnv(), dir_.path(), &second).code(), Status::Code::Busy);
  ASSERT_TRUE(table::recover(hostEnv(), names_).isOk());
  EXPECT_TRUE(fileExists(dir_.file("$$$$$$$$.FPT")));
}

}  // namespace
}  // namespace quern::testing
