// A program's start: its options, what the application defines, and every way out.
#include "platform/program/program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/script/routines.h"

namespace quern {
namespace {

ProgramOptions headless(std::vector<KeyPress> keys = {}) {
  ProgramOptions o;
  o.screen = ProgramOptions::Screen::Headless;
  o.keys = std::move(keys);
  return o;
}

TEST(Program, EveryWayOutIsAnExitCode) {
  EXPECT_EQ(runProgram(
                {}, [] { return 7; }, headless()),
            7);
  EXPECT_EQ(runProgram(
                {}, []() -> int { throw ProgramExit{4}; }, headless()),
            4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(runProgram(
                {}, []() -> int { throw std::runtime_error("disk on fire"); }, headless()),
            1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);
  // A routine that needs a value the application left out ends through the
  // default error handling, which names it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(runProgram(
                {}, [] { return visibleVariable("ROWMSG").isNil() ? 0 : 5; }, headless()),
            1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(toUtf8(cp("Переменная не существует: ROWMSG"))),
            std::string::npos);
}

TEST(Program, OnlyWhatTheApplicationGivesIsDefined) {
  Application some;
  some.rowmsg = 23;
  some.msgcolor = "GR+/B";
  some.memoUdf = [](int mode, int, int) { return mode + 1; };
  runProgram(
      some,
      [] {
        EXPECT_EQ(memvars().find("ROWMSG")->num(), 23);
        EXPECT_EQ(memvars().find("MSGCOLOR")->text(), "GR+/B");
        EXPECT_EQ(memvars().find("WARNCOLOR"), nullptr);
        EXPECT_EQ(memvars().find("MONTHES"), nullptr);
        EXPECT_EQ(
            callRoutine(Value("MEMOUDF"), {Value::num(2), Value::num(1), Value::num(0)}, "test", routineTable()).num(),
            3);
        return 0;
      },
      headless());
  const Application typical = typicalApplication();
  EXPECT_TRUE(typical.rowmsg && typical.msgcolor && typical.warncolor && typical.mainfon && typical.color1 &&
              typical.memoUdf);
  ASSERT_TRUE(typical.monthes);
  EXPECT_EQ(typical.monthes->size(), 12u);
  EXPECT_EQ(typical.monthes->front(), cp("январь"));
}

TEST(Program, TestOptionsFromTheCommandLine) {
  const char* argv[] = {"app", "--headless", "--keys", "Enter,\"ab\"", "--screen", "file.txt"};
  ProgramOptions o = programOptions(6, const_cast<char**>(argv));
  EXPECT_EQ(o.screen, ProgramOptions::Screen::Headless);
  EXPECT_TRUE(o.printScreen);
  ASSERT_EQ(o.keys.size(), 3u);
  EXPECT_EQ(o.keys[0].code, 13);
  EXPECT_EQ(o.keys[2].code, 'b');
  const char* plain[] = {"app", "file.txt"};
  o = programOptions(2, const_cast<char**>(plain));
  EXPECT_EQ(o.screen, ProgramOptions::Screen::Auto);
  EXPECT_FALSE(o.printScreen);
  EXPECT_TRUE(o.keys.empty());
}

}  // namespace
}  // namespace quern
