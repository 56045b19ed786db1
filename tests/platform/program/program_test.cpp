// A program's start: its options, what the application defines, and every way out.
#include "platform/program/program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/script/routines.h"
#include "tests/support/temp_dir.h"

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

TEST(Program, BeforeTheScreenAndThePictureOfIt) {
  test::TempDir dir;
  // What ends the program before its screen is set up ends it with its code, the body never run.
  ProgramOptions o = headless();
  bool ran = false;
  o.beforeScreen = [] { return 1; };
  EXPECT_EQ(runProgram(
                {},
                [&ran] {
                  ran = true;
                  return 0;
                },
                o),
            1);
  o.beforeScreen = []() -> int { throw ProgramExit{5}; };
  EXPECT_EQ(runProgram(
                {},
                [&ran] {
                  ran = true;
                  return 0;
                },
                o),
            5);
  EXPECT_FALSE(ran);
  // The picture of the screen the keys led to: the body's text, taken when the keys ran out.
  o = headless({keyPressOf(13)});
  o.svgFile = dir.file("screen.svg");
  o.beforeScreen = [] {  // in the program's runtime, which the body then has
    memvars().declarePublic("OPENED", Value(true));
    return 0;
  };
  EXPECT_EQ(runProgram(
                {},
                [] {
                  if (memvars().find("OPENED") == nullptr) return 4;
                  keyboard().wait();  // Enter
                  console().writeAt(3, 5, "picture");
                  keyboard().wait();  // past the keys: the picture
                  console().writeAt(3, 5, "later  ");
                  return 0;
                },
                o),
            0);
  const std::string svg = dir.read("screen.svg");
  EXPECT_NE(svg.find("picture"), std::string::npos);
  EXPECT_EQ(svg.find("later"), std::string::npos);
  // A picture that cannot be written stops the program before anything runs.
  testing::internal::CaptureStderr();
  o.svgFile = dir.file("no-such-folder/screen.svg");
  o.program = "app";
  o.beforeScreen = [&ran] {
    ran = true;
    return 0;
  };
  EXPECT_EQ(runProgram(
                {}, [] { return 0; }, o),
            2);
  EXPECT_FALSE(ran);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("app: cannot write " + o.svgFile + "\n"), std::string::npos);
}

TEST(Program, TestOptionsFromTheCommandLine) {
  const char* argv[] = {"/usr/bin/app", "--headless", "--keys",   "Enter,\"ab\"",
                        "--screen",     "--svg",      "shot.svg", "file.txt"};
  ProgramOptions o = programOptions(8, const_cast<char**>(argv));
  EXPECT_EQ(o.screen, ProgramOptions::Screen::Headless);
  EXPECT_TRUE(o.printScreen);
  EXPECT_EQ(o.svgFile, "shot.svg");
  EXPECT_EQ(o.program, "app");
  ASSERT_EQ(o.keys.size(), 3u);
  EXPECT_EQ(o.keys[0].code, 13);
  EXPECT_EQ(o.keys[2].code, 'b');
  const char* plain[] = {"app", "file.txt"};
  o = programOptions(2, const_cast<char**>(plain));
  EXPECT_EQ(o.screen, ProgramOptions::Screen::Auto);
  EXPECT_FALSE(o.printScreen);
  EXPECT_TRUE(o.keys.empty());
  EXPECT_TRUE(o.svgFile.empty());
}

}  // namespace
}  // namespace quern
