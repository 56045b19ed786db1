// READMENUOL: the framed menu run by the choice list.
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// Drives READMENUOL with scripted keys and checks the number it returns and the cells it leaves on
// the headless screen. Keys are queued with type() before the call, because the call runs the
// whole menu before it returns. The saver "SAVE" leaves the menu on the screen afterwards, so its
// cells can still be read; an empty or absent saver brings the old screen back.
class ReadMenuOl : public Headless {
 protected:
  // A plain word, a backslash with a minus, a backslash with a word, an empty text.
  const std::vector<std::string> four{"Word", "\\-", "\\Gone", ""};
  int read(std::vector<int> keys, std::optional<long> first = std::nullopt, const std::string& title = "",
           std::optional<std::string> saver = "SAVE") {
    type(keys);
    return READMENUOL(3, 10, 8, 29, four, 4, first, title, saver);
  }
};

TEST_F(ReadMenuOl, ShowsRulesDisabledTextAndBlankLinesAndChoosesOnlySelectableOnes) {
  console().setColour("W/B,GR+/R,N,N,N+/B");
  // With no first item given the bar starts on 1, so a single Down goes from 1 to 4.
  EXPECT_EQ(read({key::kDown, key::kEnter}), 4) << "the rule and the disabled word are passed over";
  // The text fills columns 10 to 29; the frame runs one row above it and two columns out, from 8
  // to 31.
  EXPECT_EQ(cells(2, 8, 24), "┌" + repeat("─", 22) + "╖");
  EXPECT_EQ(cells(3, 10, 20), "Word" + std::string(16, ' '));
  EXPECT_EQ(cells(4, 10, 20), repeat("─", 20));
  EXPECT_EQ(cells(5, 10, 20), "Gone" + std::string(16, ' '));
  EXPECT_EQ(cells(6, 10, 20), std::string(20, ' '));
  EXPECT_EQ(attr(3, 10), 0x17);
  EXPECT_EQ(attr(4, 10), 0x18);
  EXPECT_EQ(attr(5, 10), 0x18);
  EXPECT_EQ(attr(6, 10), 0x4E) << "the blank line can be chosen";
  EXPECT_EQ(four[1], "\\-") << "the caller's items stay";

  // The first Up goes from 4 to 1 and the second stays there; a menu that wrapped would answer 4.
  EXPECT_EQ(read({key::kUp, key::kUp, key::kEnter}, 4), 1);
  EXPECT_EQ(read({key::kEnter}, 2), 1) << "a disabled first item gives way";
  EXPECT_EQ(read({key::kEsc}, 4), 0);
}

TEST_F(ReadMenuOl, ATitleWiderThanTheMenuIsCutAndStartsAtTheLeftColumn) {
  read({key::kEnter}, 1, "A title that is much wider than twenty");
  EXPECT_EQ(cells(2, 10, 20), "A title that is much");
  EXPECT_EQ(attr(2, 10), console().colours().standard());
  read({key::kEnter}, 1, "Menu");
  // A short title is centred: 10 + (20 - 4) / 2 = 18.
  EXPECT_EQ(cells(2, 18, 4), "Menu");
}

TEST_F(ReadMenuOl, TheScreenComesBackUnlessSaverBeginsWithSave) {
  console().writeAt(4, 12, "underneath");
  const CellBuffer before = console().cells();
  read({key::kEnter}, 1, "", "");
  EXPECT_TRUE(console().cells() == before);
  read({key::kEnter}, 1, "", std::nullopt);
  EXPECT_TRUE(console().cells() == before);
  read({key::kEnter}, 1, "", "Save");
  EXPECT_EQ(cells(3, 10, 4), "Word");
}

TEST_F(ReadMenuOl, OnlyCountItemsAreShownAndAListOfRulesGivesZero) {
  type({key::kEnd, key::kEnter});
  EXPECT_EQ(READMENUOL(3, 10, 8, 29, {"a", "b", "c"}, 2, 1, "", "SAVE"), 2);
  EXPECT_EQ(cells(5, 10, 1), " ");
  type({key::kEnter});
  EXPECT_EQ(READMENUOL(3, 10, 8, 29, {"\\-", "\\="}, 2), 0);
  // The Enter is still queued: with nothing to choose, the call returns before it reads a key.
  EXPECT_EQ(keysLeft(), 1u);
}

}  // namespace
}  // namespace quern::test
