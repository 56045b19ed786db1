// The Runtime: nothing before one exists, one at a time, nothing shared
// between two in turn, and a dry run as a runtime made with the plan Env.
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/host/plan_env.h"
#include "tests/support/dbf_files.h"

namespace quern::test {
namespace {

TEST(Runtime, NoServiceExistsBeforeARuntimeDoes) {
  EXPECT_THROW(console(), std::logic_error);
  EXPECT_THROW(memvars(), std::logic_error);
  EXPECT_THROW(tables(), std::logic_error);
  EXPECT_THROW(errorHandling(), std::logic_error);
  EXPECT_THROW(handleError(Error{}), std::logic_error)
      << "an error with no program to handle it is a mistake, not an exit";
  {
    // While a runtime lives, the free functions hand out its own members, which the addresses
    // prove, and without an argument it works on the host's Env.
    Runtime runtime;
    EXPECT_EQ(&console(), &runtime.console());
    EXPECT_EQ(&errorHandling(), &runtime.errors());
    EXPECT_EQ(&runtime.env(), &hostEnv());
  }
  EXPECT_THROW(files(), std::logic_error) << "and none is left after it";
}

TEST(Runtime, ASecondOneAtOnceIsRefusedAndTheFirstStaysInForce) {
  Runtime first;
  first.memvars().declarePublic("KEPT", Value("first"));
  // The constructor throws, so no destructor runs for `second`; whatever it had begun must not
  // have displaced the first runtime.
  EXPECT_THROW(Runtime second, std::logic_error);
  EXPECT_EQ(&Runtime::current(), &first);
  EXPECT_EQ(visibleVariable("KEPT").text(), "first");
  EXPECT_EQ(&errorHandling(), &first.errors()) << "the refused one put no error handling in force";
}

// What a module keeps in the runtime (as the key bar and the scale do).
struct Counter {
  // Zero in a fresh object, which is how the test below tells a new Counter from one carried over.
  int calls = 0;
};

// The inner block leaves a mark in one service after another, and the checks after it look for
// those marks. The block has to end first, since a second runtime is refused while one is alive.
TEST(Runtime, TwoInTurnShareNothing) {
  {
    Runtime runtime;
    memvars().declarePublic("LEFT", Value("over"));
    console().setColour("W+/R");
    console().writeAt(3, 3, "left");
    settings().set(Setting::Deleted, Value(true));
    keyboard().push('x');
    speaker().tone(440, 1);
    errorHandling().setAsker([](const Error&) { return Choice::Default; });
    runtime.state<Counter>().calls = 7;
    routineTable().add("ONLYHERE", {}, "", [](RoutineArgs&) { return Value(); });
  }
  Runtime runtime;
  EXPECT_EQ(memvars().find("LEFT"), nullptr);
  EXPECT_EQ(console().colourText(), "W/N,N/W,N,N,N/W");
  // Row 3 is where "left" was written; a new screen has 80 blanks there.
  EXPECT_EQ(console().cells().rowText(3), std::string(80, ' '));
  EXPECT_FALSE(settings().on(Setting::Deleted));
  EXPECT_FALSE(keyboard().pending());
  EXPECT_TRUE(speaker().recorder().tones().empty());
  EXPECT_EQ(runtime.state<Counter>().calls, 0);
  EXPECT_EQ(&runtime.state<Counter>(), &runtime.state<Counter>()) << "one object of a type per runtime";
  EXPECT_EQ(routineTable().find("ONLYHERE"), nullptr);
  // The earlier asker answered Default and this one answers Quit, so the ProgramExit below shows
  // which of them was asked.
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  testing::internal::CaptureStderr();  // the "Завершить" report
  EXPECT_THROW(handleError(Error{}), ProgramExit) << "the asker of the runtime before is gone with it";
  testing::internal::GetCapturedStderr();
}

// Three records, the middle one with the deletion mark `*`, so a pack has one record to drop and
// two to keep.
TableDef withADeletedRecord() {
  TableDef t;
  t.memoFlag = false;
  t.fields = {{"NAME", 'C', 8}};
  t.records = {{{std::string("kept")}}, {{std::string("gone")}, '*'}, {{std::string("kept2")}}};
  return t;
}

TEST(Runtime, MadeWithThePlanEnvItIsADryRun) {
  TempDir dir;
  writeTable(dir.path(), "T", withADeletedRecord());
  const std::string before = slurp(dir.file("T.DBF"));
  // Declared before the runtime so that it is destroyed after it: the runtime refers to this very
  // object, as the address check below shows.
  PlanEnv plan(hostEnv());
  Runtime runtime(plan);
  runtime.errors().setAsker([](const Error&) { return Choice::Quit; });
  EXPECT_EQ(&runtime.env(), &plan);
  OpenRequest open;
  open.name = dir.file("T");
  ASSERT_TRUE(tables().use(open));
  tables().pack();
  int live = 0;
  // Walks the packed table through the ordinary calls; "kept" and "kept2" are the two records
  // counted.
  for (tables().goTop(); !tables().eof(); tables().skip()) ++live;
  EXPECT_EQ(live, 2) << "the table packed so shows only its live records";
  // Closed before the file is compared, so the check also covers anything closing might write.
  tables().closeAll();
  EXPECT_EQ(slurp(dir.file("T.DBF")), before) << "and nothing was written";
  DirEntry e;
  ASSERT_TRUE(plan.stat(dir.file("T.DBF"), &e).isOk());
  EXPECT_LT(e.size, before.size()) << "the plan holds the size the pack would leave";
  // A negative handle is the refusal: the plan creates nothing, and the host is then asked
  // directly whether the file appeared.
  EXPECT_LT(files().create(dir.file("NEW.TXT")), 0) << "the file routines go through the plan too";
  EXPECT_FALSE(fileExists(dir.file("NEW.TXT")));
}

}  // namespace
}  // namespace quern::test
