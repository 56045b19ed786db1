// The choice list: selectable flags, its keys and the first-letter search.
#include "platform/ui/choice_list.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// One run of the list: the item it starts on, the keys given to it and the number it returns.
// Items count from 1, and 0 means that nothing was chosen.
struct ChoiceCase {
  const char* name;
  int first;
  std::vector<int> keys;
  int result;
};

// Twelve items in a five-row window; items 2, 6 and 12 are disabled.
class ChoiceList : public Headless, public testing::WithParamInterface<ChoiceCase> {
 protected:
  // The order matters to the cases below. Items 1, 5 and 11 begin with the same letter, the last
  // as a capital, for the search; the one item beginning with "o" is disabled.
  const std::vector<std::string> items{"apple", "\xC4\xC4", "banana", "cherry", "avocado", "off",
                                       "date",  "elder",    "fig",    "grape",  "Apricot", "last off"};
  const std::vector<bool> flags{true, false, true, true, true, false, true, true, true, true, true, false};
  // Rows 2 to 6 and columns 10 to 19, which makes the window five lines of ten characters.
  int run(int first) { return runChoiceList(console(), keyboard(), 2, 10, 6, 19, items, flags, first); }
};

TEST_P(ChoiceList, MovesOverSelectableItemsOnly) {
  const ChoiceCase& c = GetParam();
  // The keys are queued first because the list reads them until one ends it.
  type(c.keys);
  EXPECT_EQ(run(c.first), c.result);
}

const int kE = key::kEnter;
// A page is five lines. From 1 it leads to item 6, which is disabled, so the cursor stops on 5;
// from 9 it would pass the end and stops on 11, as 12 is disabled. In the search, "A" from 5 goes
// to 11 and a second one wraps to 1. With "o" no selectable item matches, so the cursor stays on
// 1.
INSTANTIATE_TEST_SUITE_P(Keys, ChoiceList,
                         testing::Values(ChoiceCase{"EnterChoosesTheFirst", 1, {kE}, 1},
                                         ChoiceCase{"ADisabledFirstGivesWayToTheFirstSelectable", 6, {kE}, 1},
                                         ChoiceCase{"DownSkipsADisabledLine", 1, {key::kDown, kE}, 3},
                                         ChoiceCase{"UpSkipsADisabledLine", 3, {key::kUp, kE}, 1},
                                         ChoiceCase{"UpOnTheFirstStays", 1, {key::kUp, kE}, 1},
                                         ChoiceCase{"DownStopsAtTheLastSelectable", 11, {key::kDown, kE}, 11},
                                         ChoiceCase{"EndGoesToTheLastSelectable", 1, {key::kEnd, kE}, 11},
                                         ChoiceCase{"CtrlPgDnToo", 1, {key::kCtrlPgDn, kE}, 11},
                                         ChoiceCase{"HomeGoesToTheFirstSelectable", 9, {key::kHome, kE}, 1},
                                         ChoiceCase{"CtrlPgUpToo", 9, {key::kCtrlPgUp, kE}, 1},
                                         ChoiceCase{"PgDnMovesByAWindow", 3, {key::kPgDn, kE}, 8},
                                         ChoiceCase{"PgDnOntoADisabledLineStopsBeforeIt", 1, {key::kPgDn, kE}, 5},
                                         ChoiceCase{"PgDnNearTheEndStopsOnASelectable", 9, {key::kPgDn, kE}, 11},
                                         ChoiceCase{"PgUpMovesByAWindow", 10, {key::kPgUp, kE}, 5},
                                         ChoiceCase{"CtrlEndGoesToTheWindowsBottomLine", 1, {key::kCtrlEnd, kE}, 5},
                                         ChoiceCase{"CtrlHomeGoesToTheWindowsTopLine", 4, {key::kCtrlHome, kE}, 1},
                                         ChoiceCase{"ALetterGoesToTheNextItemBeginningWithIt", 1, {'a', kE}, 5},
                                         ChoiceCase{"TheSearchIgnoresCaseAndWrapsAround", 5, {'A', 'A', kE}, 1},
                                         ChoiceCase{"TheSearchPassesDisabledLines", 1, {'o', kE}, 1},
                                         ChoiceCase{"EscGivesZero", 3, {key::kEsc}, 0},
                                         ChoiceCase{"LeftGivesZero", 3, {key::kLeft}, 0},
                                         ChoiceCase{"RightGivesZero", 3, {key::kRight}, 0}),
                         [](const testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.name); });

// TEST_F supplies no parameter, so GetParam() must not be called here. Down passes the disabled
// item 2 and lands on 3, which is row 4 of the screen. No Enter follows, and the run gives 0.
TEST_F(ChoiceList, ShowsDisabledLinesInTheFifthEntryAndTheCurrentInTheEnhanced) {
  console().setColour("W/B,GR+/R,N,N,N+/B");
  type({key::kDown});
  EXPECT_EQ(run(1), 0);
  EXPECT_EQ(cells(2, 10, 10), "apple     ");
  EXPECT_EQ(attr(2, 10), 0x17);
  EXPECT_EQ(attr(3, 10), 0x18);
  // Column 19 is the window's last, past the end of "banana", so the bar covers the full width.
  EXPECT_EQ(attr(4, 19), 0x4E);
  EXPECT_EQ(cells(6, 10, 10), "avocado   ");
  EXPECT_EQ(attr(6, 20), 0x07) << "nothing past the window";
}

TEST_F(ChoiceList, AListWithoutSelectableItemsIsShownAndGivesZeroAtOnce) {
  type({key::kEnter});
  const std::vector<std::string> rules{"one", "two"};
  // Enter is waiting but must stay unread: with no line to stand on, a list that waited for keys
  // could return none of its items.
  EXPECT_EQ(runChoiceList(console(), keyboard(), 2, 10, 6, 19, rules, {false, false}, 1), 0);
  EXPECT_EQ(keysLeft(), 1u) << "no key was read";
  EXPECT_EQ(cells(3, 10, 3), "two");
}

}  // namespace
}  // namespace quern::test
