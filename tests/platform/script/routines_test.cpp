// The routine table: names found as the system compares them, the listing by
// module, a second registration of a name refused, and the whole-number readers.
#include "platform/script/routines.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/runtime/runtime.h"

namespace quern {
namespace {

Value none(RoutineArgs&) { return Value(); }

TEST(RoutineTable, FindsNamesByTheirFirstTenCharactersInAnyCase) {
  RoutineTable table;
  table.beginModule("MENUS");
  table.add("FORMMENUARRAY", {"items"}, "forms a menu", none);
  table.add("ACHOICE", {}, "", none);
  EXPECT_NE(table.find("formmenuar"), nullptr);
  EXPECT_EQ(table.find("formmenuar"), table.find("FormMenuArrayX"));
  EXPECT_EQ(table.find("FORMMENUA"), nullptr);
  EXPECT_EQ(table.find("NOSUCH"), nullptr);
}

TEST(RoutineTable, ListsByModuleThenNameWithWhatWasRegistered) {
  RoutineTable table;
  table.beginModule("STRING");
  table.add("RUB", {"amount"}, "rubles", none);
  table.beginModule("CONSOLE");
  table.add("SAYAT", {"row", "col", "value"}, "writes", none);
  table.add("INKEY", {"[seconds]"}, "a key", none);
  const auto entries = table.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "INKEY");
  EXPECT_EQ(entries[1].name, "SAYAT");
  EXPECT_EQ(entries[1].doc.arguments, "row, col, value");
  EXPECT_EQ(entries[2].name, "RUB");
  EXPECT_EQ(entries[2].doc.module, "STRING");
  EXPECT_EQ(entries[2].doc.summary, "rubles");
}

TEST(RoutineTable, ASecondRegistrationOfANameIsRefused) {
  Runtime runtime;  // a call by name is a frame of the call stack in force
  RoutineTable table;
  table.beginModule("SCREEN");
  table.add("BEEP", {}, "", [](RoutineArgs&) { return Value("screen"); });
  table.beginModule("MENUS");
  EXPECT_THROW(table.add("beep", {}, "", none), std::logic_error);
  table.add("STATMENUKE", {}, "", none);
  EXPECT_THROW(table.add("STATMENUKEYS", {}, "", none), std::logic_error) << "alike in the first ten characters";
  std::vector<Value> args;
  ASSERT_NE(table.find("BEEP"), nullptr);
  EXPECT_EQ((*table.find("BEEP"))(args).text(), "screen") << "the first registration stays";
}

// The declaration is the one place the arguments are written: the listing's
// text comes from it, and an optional argument opens a bracket that the
// arguments after it share.
TEST(RoutineDeclaration, TheListingWritesTheDeclaredArguments) {
  struct Case {
    std::vector<Parameter> parameters;
    std::string written;
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{"[colours]"}, "[colours]"},
      {{"text", "width", "[lastWidth]"}, "text, width[, lastWidth]"},
      {{"@text", "delimiters"}, "@text, delimiters"},
      {{"handle", "[lines]", "[window]", "[delimiter]"}, "handle[, lines[, window[, delimiter]]]"},
      {{"name", "[spare]", "[top]", "left", "bottom", "right", "[title]"},
       "name[, spare[, top, left, bottom, right[, title]]]"},
      {{Parameter::as("prompts", "{{text, row, col}, ...}"), "[first]"}, "{{text, row, col}, ...}[, first]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signature(c.parameters), c.written);
    RoutineTable table;
    table.beginModule("M");
    table.add("R", c.parameters, "", [](RoutineArgs&) { return Value(); });
    EXPECT_EQ(table.entries().at(0).doc.arguments, c.written);
  }
}

TEST(RoutineDeclaration, TheBodyReadsAndSetsArgumentsByTheirDeclaredNames) {
  Runtime runtime;  // a call by name is a frame of the call stack in force
  RoutineTable table;
  table.beginModule("M");
  table.add("CUT", {"@text", "width", "[fill]"}, "", [](RoutineArgs& a) {
    EXPECT_EQ(a.index("width"), 1u);
    EXPECT_TRUE(a["fill"].isNil()) << "an argument not passed reads as NIL";
    EXPECT_EQ(a.optionalText("fill", op::kLen), std::nullopt);
    const std::string cut = a.text("text", op::kSubstr).substr(0, static_cast<size_t>(a.whole("width", op::kAdd)));
    a.set("text", Value("rest"));
    a.set("fill", Value("not passed, so nowhere to go"));
    return Value(cut);
  });
  std::vector<Value> args{Value("abcdef"), Value::num(2.7)};
  EXPECT_EQ((*table.find("CUT"))(args).text(), "ab");
  EXPECT_EQ(args[0].text(), "rest") << "the caller's variable, passed by reference";
  EXPECT_EQ(args.size(), 2u);
}

TEST(RoutineDeclaration, ANameTheRoutineDidNotDeclareIsItsOwnMistake) {
  RoutineTable table;
  table.beginModule("M");
  table.add("R", {"text"}, "", [](RoutineArgs& a) { return a["txet"]; });
  std::vector<Value> args{Value("a")};
  EXPECT_THROW((*table.find("R"))(args), std::logic_error);
  EXPECT_THROW(table.add("TWICE", {"a", "[a]"}, "", [](RoutineArgs&) { return Value(); }), std::logic_error);
}

// Positions, sizes, codes and handles reach int arithmetic: any number the
// evaluator can make stays within it, cut toward zero.
TEST(ArgumentReaders, WholeNumbersForIntsStayWithinTheirRange) {
  std::vector<Value> args{Value::num(-7.9), Value::num(1e20), Value::num(-1e20), Value::num(12)};
  EXPECT_EQ(intArg(args, 0, "+"), -7);
  EXPECT_EQ(intArg(args, 1, "+"), 100000);
  EXPECT_EQ(intArg(args, 2, "+"), -100000);
  EXPECT_EQ(optionalIntArg(args, 3, "+"), 12);
  EXPECT_EQ(optionalIntArg(args, 4, "+"), std::nullopt);
}

}  // namespace
}  // namespace quern
