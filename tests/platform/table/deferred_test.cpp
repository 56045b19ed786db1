// Deferred table work: pack() and memoPack() without a progress routine wait
// for the area's next observation and are then done together. The files must
// come out byte for byte as the same calls give when each is observed at once
// (which makes them run one by one), whatever the table holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "call_cases.h"
#include "platform/runtime/runtime.h"
#include "tests/support/fault_env.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

struct Result {
  std::string dbf, fpt, err;
  std::string answers;  // what each compaction returned, T or F
  std::vector<std::string> folder;
  long steps = 0;
};

Result run(const TableCase& table, const Sequence& calls, bool observeEach, bool answered = true) {
  TempDir dir;
  TableBytes b = build(table.def);
  if (table.spoil) table.spoil(b.dbf, b.fpt);
  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), b.fpt);
  Result r;
  ErrorLog log(Choice::Quit);
  FaultEnv env;
  {
    Tables t(env, settings());
    EXPECT_TRUE(t.use(openRequest(dir.file("T"))));
    ::testing::internal::CaptureStderr();
    r.answers = makeCalls(t, calls, observeEach, answered);
    t.close();
    r.err = ::testing::internal::GetCapturedStderr();
  }
  for (size_t at; (at = r.err.find(dir.path())) != std::string::npos;) r.err.replace(at, dir.path().size(), "DIR");
  EXPECT_TRUE(log.errors.empty());
  r.dbf = slurp(dir.file("T.DBF"));
  r.fpt = slurp(dir.file("T.FPT"));
  r.folder = listFolder(dir.path());
  r.steps = env.steps();
  return r;
}

class Deferred : public test::WithRuntime, public testing::WithParamInterface<std::tuple<TableCase, Sequence>> {};

TEST_P(Deferred, GivesTheFilesOfTheCallsOneByOne) {
  const auto& [table, calls] = GetParam();
  const Result together = run(table, calls, false);
  const Result oneByOne = run(table, calls, true);
  EXPECT_EQ(together.dbf, oneByOne.dbf);
  EXPECT_EQ(together.fpt, oneByOne.fpt);
  EXPECT_EQ(together.err, oneByOne.err);
  EXPECT_EQ(together.answers, oneByOne.answers) << "each compaction answers as if it ran at once";
  EXPECT_EQ(together.folder, (std::vector<std::string>{"T.DBF", "T.FPT"}));
  EXPECT_EQ(oneByOne.folder, together.folder);
  // A pack with compactions around it rewrites each file once instead of each time.
  const bool fused = std::any_of(calls.begin(), calls.end(), [](const TableCall& c) { return c.pack; }) &&
                     std::any_of(calls.begin(), calls.end(), [](const TableCall& c) { return !c.pack; });
  if (fused && !table.oneByOne) {
    EXPECT_LT(together.steps, oneByOne.steps);
  }
}

// Compactions whose answers nobody wants read nothing at the call; the work
// still leaves the files, the folder and the error output of the calls one by one.
TEST_P(Deferred, WithoutTheAnswersGivesTheSameFiles) {
  const auto& [table, calls] = GetParam();
  const Result unanswered = run(table, calls, false, false);
  const Result oneByOne = run(table, calls, true);
  EXPECT_EQ(unanswered.dbf, oneByOne.dbf);
  EXPECT_EQ(unanswered.fpt, oneByOne.fpt);
  EXPECT_EQ(unanswered.err, oneByOne.err);
  EXPECT_EQ(unanswered.folder, oneByOne.folder);
}

INSTANTIATE_TEST_SUITE_P(Tables, Deferred, ::testing::ValuesIn(allCases()),
                         [](const auto& instance) { return caseName(instance.param); });

// Observations see every call as done: the record count and position after a
// pack, the memo contents after a compaction, also in another area by alias.
TEST(Deferred, ObservationsSeeTheCallsDone) {
  Runtime runtime;
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  TableDef other = memoTable();
  other.records.resize(1);
  writeTable(dir.path(), "OTHER", other);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  t.skip(2);
  ASSERT_TRUE(t.memoPack());
  t.pack();
  ASSERT_TRUE(t.memoPack());
  ASSERT_TRUE(t.use(openRequest(dir.file("OTHER"))));  // a new area observes nothing of T
  EXPECT_EQ(slurp(dir.file("T.DBF")).size(), build(memoTable()).dbf.size());
  EXPECT_EQ(t.field("T", "NOTES").text(), "memo one");
  EXPECT_TRUE(t.select("T"));
  EXPECT_EQ(t.recordNumber(), 1);
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_FALSE(t.deleted());
  t.skip();
  EXPECT_EQ(t.field("NOTES").text(), std::string(300, 'x'));
  EXPECT_LT(slurp(dir.file("T.DBF")).size(), build(memoTable()).dbf.size());
  EXPECT_EQ(readTable(dir.file("T.DBF"), dir.file("T.FPT")).rows, rowsOf(memoTable(), true));

  // A compaction with a progress routine first carries out what is due.
  t.pack();
  std::vector<long> seen;
  MemoPackOptions o;
  o.progress = [&](long recno) { seen.push_back(recno); };
  ASSERT_TRUE(t.memoPack(o));
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
}

// Due work of an area is carried out by closeAll and by the destructor too.
TEST(Deferred, CloseAllAndTheEndOfTheAreasCarryTheWorkOut) {
  Runtime runtime;
  for (bool destructor : {false, true}) {
    SCOPED_TRACE(destructor ? "destructor" : "closeAll");
    TempDir dir;
    writeTable(dir.path(), "T", memoTable());
    {
      Tables t(hostEnv(), settings());
      ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
      t.pack();
      ASSERT_TRUE(t.memoPack());
      t.selectArea(7);
      if (!destructor) t.closeAll();
    }
    const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
    EXPECT_EQ(c.rows, rowsOf(memoTable(), true));
    EXPECT_EQ(slurp(dir.file("T.FPT")).find("deleted's memo"), std::string::npos);
  }
}

}  // namespace
}  // namespace quern::test
