// The call chain that "Завершить" writes: every routine called by name and
// every code block is a frame while it runs, nesting has a floor, and an
// allocation that fails meets the default error handling.
#include <gtest/gtest.h>

#include <new>

#include "platform/core/errors.h"
#include "platform/script/expr.h"
#include "platform/script/memvars.h"
#include "tests/support/runtime.h"

namespace quern {
namespace {

struct CallChain : test::WithRuntime {
  void SetUp() override {
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
    table.add("FAILS", {}, "", [](RoutineArgs&) -> Value { argumentError("<="); });
    table.add("CALLS", {"routine"}, "",
              [this](RoutineArgs& a) { return callRoutine(a["routine"], {}, "EVAL", table); });
    // A routine of ours that marks itself, as the packing run's routines do.
    table.add("MARKED", {"routine"}, "", [this](RoutineArgs& a) {
      QUERN_ROUTINE("MARKED");
      markedLine = __LINE__ + 1;
      QUERN_LINE();
      return callRoutine(a["routine"], {}, "EVAL", table);
    });
    table.add("GREEDY", {}, "", [](RoutineArgs&) -> Value { throw std::bad_alloc(); });
  }
  // What the error output says when `text` ends in the default error handling.
  std::string termination(std::string_view text) {
    testing::internal::CaptureStderr();
    try {
      evaluate(text, table, memvars());
      ADD_FAILURE() << "no error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(errorHandling().callStack().empty()) << "every frame is gone after the unwinding";
    return testing::internal::GetCapturedStderr();  // written in UTF-8
  }
  RoutineTable table;
  int markedLine = 0;
};

// Lines of the form "Вызов из NAME(" in the order written, without the numbers.
std::vector<std::string> callers(const std::string& out) {
  std::vector<std::string> names;
  const std::string mark = "Вызов из ";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    size_t start = at + mark.size();
    names.push_back(out.substr(start, out.find('(', start) - start));
  }
  return names;
}

TEST_F(CallChain, EveryRoutineAndBlockIsAFrameInnermostFirst) {
  const std::string out = termination("CALLS({|| FAILS()})");
  EXPECT_NE(out.find("Ошибка BASE/1001  Ошибка аргумента: <="), std::string::npos) << out;
  EXPECT_EQ(callers(out), (std::vector<std::string>{"FAILS", "{||...}", "CALLS"}));
  // The line numbers point at where each routine is, the block's into the text.
  EXPECT_NE(out.find("Вызов из {||...}(1)"), std::string::npos) << out;
  EXPECT_NE(termination("X := 1;\nY := {||\n FAILS()}; CALLS(Y)").find("Вызов из {||...}(2)"), std::string::npos);
}

TEST_F(CallChain, ARoutineThatMarksItselfIsOneFrameWithItsOwnLine) {
  const std::string out = termination("MARKED({|| FAILS()})");
  EXPECT_EQ(callers(out), (std::vector<std::string>{"FAILS", "{||...}", "MARKED"}));
  EXPECT_NE(out.find("Вызов из MARKED(" + std::to_string(markedLine) + ")"), std::string::npos)
      << "the line QUERN_LINE() recorded: " << out;
}

TEST_F(CallChain, NestingDeeperThanTheLimitMeetsTheErrorHandling) {
  // A block that calls itself for ever, as a menu handler opening its own menu does.
  const std::string out = termination("B := {|| CALLS(B)}; CALLS(B)");
  EXPECT_NE(out.find("Ошибка BASE/1006  Слишком глубокая вложенность вызовов: "), std::string::npos)
      << out.substr(0, 200);
  EXPECT_GT(callers(out).size(), 100u);
}

TEST_F(CallChain, ControlBytesOfTheMessageAreWrittenEscaped) {
  const std::string out = termination("CALLS(\"\x1b[2J\x07\")");
  EXPECT_NE(out.find("Процедура не определена: \\x1B[2J\\x07\n"), std::string::npos) << out;
}

TEST_F(CallChain, AnAllocationThatFailsMeetsTheErrorHandling) {
  const std::string out = termination("CALLS({|| GREEDY()})");
  EXPECT_NE(out.find("Ошибка BASE/1005  Не хватает памяти: GREEDY"), std::string::npos) << out;
  EXPECT_EQ(callers(out), (std::vector<std::string>{"GREEDY", "{||...}", "CALLS"}));
}

}  // namespace
}  // namespace quern
