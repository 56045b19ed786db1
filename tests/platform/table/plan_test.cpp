// A dry run of the engine's work: the same calls over a PlanEnv must leave every
// file as it was and give the sizes, answers, error output and navigation that
// the real calls give over a copy of the folder, also when the table is opened
// and worked on a second time.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "call_cases.h"
#include "platform/host/plan_env.h"
#include "platform/runtime/runtime.h"
#include "table_test_util.h"
#include "tests/support/fault_env.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

struct Pass {
  uint64_t dbfSize = 0, fptSize = 0;
  std::string answers;  // what each compaction returned, T or F
  std::string err;
  long seen = 0;  // records that navigation shows after the table is opened again
};

// What the engine writes on the error output, also when a simulated crash ends the calls.
class ErrorOutput {
 public:
  ErrorOutput() { ::testing::internal::CaptureStderr(); }
  ~ErrorOutput() {
    if (!taken_) take();
  }
  std::string take() {
    taken_ = true;
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

std::vector<Pass> work(Env& env, PlanEnv* plan, const std::string& dir, const Sequence& calls) {
  std::optional<Tables> made;
  if (plan)
    made.emplace(*plan, settings());
  else
    made.emplace(env, settings());
  Tables& t = *made;
  std::vector<Pass> passes;
  for (int round = 0; round < 2; ++round) {
    Pass p;
    EXPECT_TRUE(t.use(openRequest(dir + "/T")));
    for (t.goTop(); !t.eof(); t.skip()) ++p.seen;
    t.goTop();
    ErrorOutput err;
    p.answers = makeCalls(t, calls, false);
    t.close();
    p.err = err.take();
    for (size_t at; (at = p.err.find(dir)) != std::string::npos;) p.err.replace(at, dir.size(), "DIR");
    DirEntry e;
    EXPECT_TRUE(env.stat(dir + "/T.DBF", &e).isOk());
    p.dbfSize = e.size;
    EXPECT_TRUE(env.stat(dir + "/T.FPT", &e).isOk());
    p.fptSize = e.size;
    passes.push_back(p);
  }
  return passes;
}

class Plan : public test::WithRuntime, public testing::WithParamInterface<std::tuple<TableCase, Sequence>> {};

TEST_P(Plan, ChangesNothingAndGivesWhatTheRealWorkGives) {
  const auto& [table, calls] = GetParam();
  TempDir planned, real;
  TableBytes b = build(table.def);
  if (table.spoil) table.spoil(b.dbf, b.fpt);
  for (const TempDir* d : {&planned, &real}) {
    spit(d->file("T.DBF"), b.dbf);
    spit(d->file("T.FPT"), b.fpt);
  }
  ErrorLog log(Choice::Quit);
  PlanEnv plan(hostEnv());
  const std::vector<Pass> dry = work(plan, &plan, planned.path(), calls);
  const std::vector<Pass> done = work(hostEnv(), nullptr, real.path(), calls);
  EXPECT_TRUE(log.errors.empty());
  ASSERT_EQ(dry.size(), done.size());
  for (size_t i = 0; i < dry.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "first pass" : "second pass");
    EXPECT_EQ(dry[i].dbfSize, done[i].dbfSize);
    EXPECT_EQ(dry[i].fptSize, done[i].fptSize);
    EXPECT_EQ(dry[i].answers, done[i].answers);
    EXPECT_EQ(dry[i].err, done[i].err);
    EXPECT_EQ(dry[i].seen, done[i].seen);
  }
  EXPECT_EQ(slurp(planned.file("T.DBF")), b.dbf);
  EXPECT_EQ(slurp(planned.file("T.FPT")), b.fpt);
  EXPECT_EQ(listFolder(planned.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

INSTANTIATE_TEST_SUITE_P(Tables, Plan, ::testing::ValuesIn(allCases()),
                         [](const auto& instance) { return caseName(instance.param); });

std::map<std::string, std::string> folderBytes(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : listFolder(dir)) files[name] = slurp(dir + "/" + name);
  return files;
}

class PlanAfterACrash : public test::WithRuntime {};

// A run stopped at any step leaves working files and perhaps an intent record;
// the next open completes or undoes the switch. A dry run over such a folder
// does that in its view only and reports what the real run then leaves.
TEST_F(PlanAfterACrash, ReportsWhatTheRecoveryAndTheWorkLeave) {
  const Sequence& run = kSequences[0];
  ASSERT_EQ(describeCalls(run), "M P M");
  const TableBytes b = build(memoTable());
  TempDir planned, real;
  ErrorLog log(Choice::Quit);
  // The same crash in both folders (copies would be other files, which
  // recovery rightly takes for files another program changed).
  auto crash = [&](const std::string& dir, long step) {
    for (const std::string& name : listFolder(dir)) std::remove((dir + "/" + name).c_str());
    spit(dir + "/T.DBF", b.dbf);
    spit(dir + "/T.FPT", b.fpt);
    FaultEnv env;
    env.watch(dir);
    env.crashAtStep(step);
    try {
      work(env, nullptr, dir, run);
      return false;  // the run went through: every step has been tried
    } catch (const SimulatedCrash&) {
    }
    env.materialize(FaultEnv::kKeepAll);
    return true;
  };
  for (long step = 1;; ++step) {
    SCOPED_TRACE("crash at step " + std::to_string(step));
    if (!crash(planned.path(), step) || !crash(real.path(), step)) break;
    const auto left = folderBytes(planned.path());
    PlanEnv plan(hostEnv());
    const std::vector<Pass> dry = work(plan, &plan, planned.path(), run);
    const std::vector<Pass> done = work(hostEnv(), nullptr, real.path(), run);
    EXPECT_EQ(folderBytes(planned.path()), left);
    for (size_t i = 0; i < dry.size(); ++i) {
      EXPECT_EQ(dry[i].dbfSize, done[i].dbfSize);
      EXPECT_EQ(dry[i].fptSize, done[i].fptSize);
      EXPECT_EQ(dry[i].seen, done[i].seen);
    }
    if (HasFailure()) return;
  }
  EXPECT_TRUE(log.errors.empty());
}

}  // namespace
}  // namespace quern::test
