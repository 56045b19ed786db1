// Exclusive use against other processes, with the fault-injecting Env: leases
// that the file system refuses, and another program's open arriving at every
// step of the packing run's work on a table.
#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "table_test_util.h"
#include "tests/support/fault_env.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

const std::vector<std::string> kTableFiles = {"T.DBF", "T.FPT"};

void packingRun(Tables& t, const std::string& dir) {
  if (!t.use(openRequest(dir + "/T"))) return;
  t.memoPack();
  t.pack();
  t.memoPack();
  t.close();
}

size_t countWith(const std::vector<std::string>& lines, const std::string& words) {
  size_t n = 0;
  for (const auto& l : lines) n += l.find(words) != std::string::npos;
  return n;
}

class InUse : public test::WithRuntime {};

// Without leases the locks alone stand: the run packs, and says once which
// table it could not hold against programs that take no locks.
TEST_F(InUse, WithoutLeasesTheLocksStandAndItIsSaidOnce) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  ErrorLog log;
  WarningLog warnings;
  FaultEnv env;
  env.refuseLeases();
  {
    Tables t(env, settings(), warnings);
    packingRun(t, dir.path());
  }
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(readTable(dir.file("T.DBF"), dir.file("T.FPT")).rows, rowsOf(memoTable(), true));
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("no lease can be had"), std::string::npos) << warnings.lines[0];
  EXPECT_NE(warnings.lines[0].find(dir.path()), std::string::npos);
}

// Another program opens the files from step k on. Before the point of no
// return the rewrite is abandoned: the old files byte for byte, a line that
// says so, nothing left behind. From the first rename on the switch
// completes and the line says that program got the old files.
TEST_F(InUse, AnOpenAtEveryStepAbandonsTheRewriteOrIsNamed) {
  TempDir dir;
  const TableBytes b = build(memoTable());
  long steps = 0;
  {
    spit(dir.file("T.DBF"), b.dbf);
    spit(dir.file("T.FPT"), b.fpt);
    FaultEnv env;
    Tables t(env, settings());
    packingRun(t, dir.path());
    steps = env.steps();
  }
  ASSERT_GT(steps, 5);
  int abandoned = 0, named = 0;
  for (long k = 1; k <= steps + 1; ++k) {
    SCOPED_TRACE("open from step " + std::to_string(k));
    spit(dir.file("T.DBF"), b.dbf);
    spit(dir.file("T.FPT"), b.fpt);
    ErrorLog log;
    WarningLog warnings;
    FaultEnv env;
    env.breakLeasesAtStep(k);
    {
      Tables t(env, settings(), warnings);
      packingRun(t, dir.path());
    }
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(listFolder(dir.path()), kTableFiles);
    const bool old = slurp(dir.file("T.DBF")) == b.dbf;
    const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
    ASSERT_EQ(c.error, "");
    if (countWith(warnings.lines, "rewrite was abandoned") == 1 ||
        countWith(warnings.lines, "in use by another program") == 1) {
      // Abandoned, or (an open during ours) passed over as in use.
      ++abandoned;
      EXPECT_EQ(warnings.lines.size(), 1u);
      EXPECT_TRUE(old);
      // Only the open's signature in the memo header may differ.
      EXPECT_EQ(c.rows, rowsOf(memoTable()));
    } else if (countWith(warnings.lines, "it got the old files") == 1) {
      ++named;
      EXPECT_EQ(warnings.lines.size(), 1u);
      EXPECT_EQ(c.rows, rowsOf(memoTable(), true));
    } else {
      // Only an open after the whole work has nothing to say.
      EXPECT_TRUE(warnings.lines.empty());
      EXPECT_EQ(c.rows, rowsOf(memoTable(), true));
    }
  }
  EXPECT_GT(abandoned, 0);
  EXPECT_GT(named, 0);
}

}  // namespace
}  // namespace quern::test
