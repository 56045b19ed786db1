// STATUSMENU and MULTIMENU: marks, their order, Plus, Minus, Esc and Enter.
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// Runs STATUSMENU and MULTIMENU over small item lists with scripted keys and compares the marks
// they return. STATUSMENU answers with one state per item, MULTIMENU with item numbers in the
// order they were marked. Both write their marks into the text of the list they are given, so a
// test that keeps its list can look at it afterwards, and the parameterised tests build a new list
// for each case. The two leading blanks of each item leave room for the mark in the first column.
Value items(int n) {
  ValueList list;
  for (int i = 1; i <= n; ++i) list.emplace_back("  Item " + std::to_string(i));
  return Value::makeList(std::move(list));
}

class StatusMenu : public Headless {
 protected:
  // Queues the keys first, since STATUSMENU reads them before it returns; "SAVE" keeps the menu on
  // the screen for the cell checks.
  std::vector<bool> run(const Value& menu, const std::vector<bool>& marks, std::vector<int> keys) {
    type(keys);
    return STATUSMENU(5, 10, 14, 29, menu, {.markArray = marks, .saver = Value("SAVE")});
  }
};

TEST_F(StatusMenu, WithoutMarksEverythingIsUnmarkedEnterGivesFalsesAndEscNone) {
  const Value menu = items(3);
  EXPECT_EQ(run(menu, {}, {key::kEnter}), (std::vector<bool>{false, false, false}));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(cells(5 + r, 10, 1), " ");
  // With no states passed, Esc gives back that empty list, although Space had already marked item
  // 1.
  EXPECT_TRUE(run(menu, {}, {key::kSpace, key::kEsc}).empty());
}

struct StatusCase {
  const char* name;
  std::vector<bool> marks;
  std::vector<int> keys;
  std::vector<bool> result;
};

class StatusKeys : public StatusMenu, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusKeys, EditTheStates) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(run(items(4), c.marks, c.keys), c.result);
}

const int kE = key::kEnter;
// A result has as many states as the menu has items: two states grow to four with false, six are
// cut to four. Esc drops the edits, so '+' and then Esc returns the states as passed.
INSTANTIATE_TEST_SUITE_P(
    Keys, StatusKeys,
    testing::Values(
        StatusCase{"SpaceOnItemTwoMarksIt",
                   {true, false, true, false},
                   {key::kDown, key::kSpace, kE},
                   {true, true, true, false}},
        StatusCase{"InsUnmarks", {true, false, true, false}, {key::kIns, kE}, {false, false, true, false}},
        StatusCase{"ShortStatesAreExtendedUnmarked", {true, true}, {kE}, {true, true, false, false}},
        StatusCase{"LongStatesAreCut", {true, false, true, false, true, true}, {kE}, {true, false, true, false}},
        StatusCase{"PlusMarksEverything", {false, false, false, false}, {'+', kE}, {true, true, true, true}},
        StatusCase{"MinusUnmarksEverything", {true, true, false, true}, {'-', kE}, {false, false, false, false}},
        StatusCase{
            "EscGivesTheStatesAsPassed", {true, false, false, true}, {'+', key::kEsc}, {true, false, false, true}},
        StatusCase{"LeftAndRightDoNothing",
                   {false, false, false, false},
                   {key::kLeft, key::kRight, key::kSpace, kE},
                   {true, false, false, false}}),
    [](const testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

TEST_F(StatusMenu, ShowsTheMarksInTheMarkColumnAndSpaceMovesTheCursorDown) {
  const Value menu = items(3);
  // Down goes to item 2; Space marks it and moves on to item 3, which is row 5 + 2 = 7.
  EXPECT_EQ(run(menu, {true, false, true}, {key::kDown, key::kSpace, kE}), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(cells(5, 10, 8), "√ Item 1");
  EXPECT_EQ(cells(6, 10, 8), "√ Item 2");
  EXPECT_EQ(attr(7, 10), console().colours().enhanced()) << "the cursor went on to item 3";
  // The text is converted to UTF-8 before the cut, where the mark takes three bytes: 3 + 7 for "
  // Item 2" makes 10.
  EXPECT_EQ(toUtf8(menu.list()->at(1).text()).substr(0, 10), "√ Item 2") << "the caller's array holds the marks";
}

class MultiMenu : public Headless {
 protected:
  // Options left out stay empty and reach MULTIMENU as such, so the menu's own defaults for first
  // item, filler and mark column apply.
  std::vector<long> run(const Value& menu, std::vector<int> keys, std::optional<long> first = std::nullopt,
                        std::optional<std::string> filler = std::nullopt, std::optional<long> column = std::nullopt) {
    type(keys);
    return MULTIMENU(5, 10, 14, 29, menu,
                     {.firstItem = first, .filler = filler, .markColumn = column, .saver = Value("SAVE")});
  }
};

struct MultiCase {
  const char* name;
  long first;
  std::vector<int> keys;
  std::vector<long> result;
};

class MultiKeys : public MultiMenu, public testing::WithParamInterface<MultiCase> {};

TEST_P(MultiKeys, GiveTheMarkedItemsInTheOrderMarked) {
  const MultiCase& c = GetParam();
  EXPECT_EQ(run(items(8), c.keys, c.first), c.result);
}

const int kS = key::kSpace, kD = key::kDown, kU = key::kUp;
// Space toggles and steps down, which the key lists must allow for. In
// UnmarkingFourLeavesTwoAndFive the bar starts on 2; the Spaces mark 2, 4 and 5 and leave it on 6,
// two Ups bring it to 4, and the last Space unmarks 4, leaving {2, 5}. In
// TheToggleOnTheLastItemStaysThere the second Space unmarks 8 again, and Enter with nothing marked
// then gives the current item, 8.
INSTANTIATE_TEST_SUITE_P(
    Keys, MultiKeys,
    testing::Values(MultiCase{"ThreeThenOne", 3, {kS, kU, kU, kU, kS, kE}, {3, 1}},
                    MultiCase{"UnmarkingFourLeavesTwoAndFive", 2, {kS, kD, kS, kS, kU, kU, kS, kE}, {2, 5}},
                    MultiCase{"EnterWithNothingMarkedGivesTheCurrentItem", 7, {kE}, {7}},
                    MultiCase{"EscAfterMarkingGivesNothing", 1, {kS, kS, key::kEsc}, {}},
                    MultiCase{"PlusMarksAllInOrder", 5, {'+', kE}, {1, 2, 3, 4, 5, 6, 7, 8}},
                    MultiCase{"PlusThenMinusLeavesTheCurrentItem", 5, {'+', '-', kE}, {5}},
                    MultiCase{"PlusThenUnmarkingOne", 1, {'+', kD, key::kIns, kE}, {1, 3, 4, 5, 6, 7, 8}},
                    MultiCase{"FirstPunktFour", 4, {kS, kE}, {4}},
                    MultiCase{"TheToggleOnTheLastItemStaysThere", 8, {kS, kS, kE}, {8}}),
    [](const testing::TestParamInfo<MultiCase>& i) { return std::string(i.param.name); });

TEST_F(MultiMenu, MarksEvenDisabledLinesInTheirColumnWithTheCallersFiller) {
  const Value menu = Value::makeList({Value("ab cd"), Value("\\-"), Value("\\xy z")});
  // Unlike in READMENUOL, the bar stops on rules and disabled words here, so three Spaces mark all
  // three lines.
  EXPECT_EQ(run(menu, {kS, kS, kS, kE}, 1, "*", 3), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(cells(5, 10, 5), "ab*cd");
  EXPECT_EQ(cells(6, 10, 4), "──*─");
  // Column 3 counts in the text as shown, without the leading backslash.
  EXPECT_EQ(cells(7, 10, 4), "xy*z");
  EXPECT_EQ(tones(), (std::vector<Tone>{{87, 1}, {40, 3}})) << "the toggle on the last item runs into the end";
}

TEST_F(MultiMenu, ABlankIsWrittenIntoTheMarkColumnAtTheStart) {
  const Value menu = Value::makeList({Value("Xylophone"), Value("Yak")});
  EXPECT_EQ(run(menu, {kD, kE}), (std::vector<long>{2}));
  // Nothing was marked, yet the blank has replaced the X in the caller's own list; items need a
  // spare character in the mark column.
  EXPECT_EQ(menu.list()->at(0).text().substr(0, 9), " ylophone");
}

}  // namespace
}  // namespace quern::test
