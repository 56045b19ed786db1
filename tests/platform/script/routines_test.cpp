// The routine table: names found as the system compares them, the listing by
// module, a second registration of a name refused, and the whole-number readers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/script/routines.h"

namespace quern {
namespace {

Value none(std::vector<Value>&) { return Value(); }

TEST(RoutineTable, FindsNamesByTheirFirstTenCharactersInAnyCase) {
  RoutineTable table;
  table.beginModule("MENUS");
  table.add("FORMMENUARRAY", "items", "forms a menu", none);
  table.add("ACHOICE", "", "", none);
  EXPECT_NE(table.find("formmenuar"), nullptr);
  EXPECT_EQ(table.find("formmenuar"), table.find("FormMenuArrayX"));
  EXPECT_EQ(table.find("FORMMENUA"), nullptr);
  EXPECT_EQ(table.find("NOSUCH"), nullptr);
}

TEST(RoutineTable, ListsByModuleThenNameWithWhatWasRegistered) {
  RoutineTable table;
  table.beginModule("STRING");
  table.add("RUB", "amount", "rubles", none);
  table.beginModule("CONSOLE");
  table.add("SAYAT", "row, col, value", "writes", none);
  table.add("INKEY", "[seconds]", "a key", none);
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
  RoutineTable table;
  table.beginModule("SCREEN");
  table.add("BEEP", "", "", [](std::vector<Value>&) { return Value("screen"); });
  table.beginModule("MENUS");
  EXPECT_THROW(table.add("beep", "", "", none), std::logic_error);
  table.add("STATMENUKE", "", "", none);
  EXPECT_THROW(table.add("STATMENUKEYS", "", "", none), std::logic_error) << "alike in the first ten characters";
  std::vector<Value> args;
  ASSERT_NE(table.find("BEEP"), nullptr);
  EXPECT_EQ((*table.find("BEEP"))(args).text(), "screen") << "the first registration stays";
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
