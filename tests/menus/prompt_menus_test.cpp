// PROMPTMENU, ANSWERYES, HORMENU, MENUPROMPT and HIGHLIGHT on a headless screen.
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/core/settings.h"
#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// Plays scripted keys into the prompt menus and checks their answers, cells and colours, then does
// the same for the function-key bar, which reads no keys. Keys are queued before each menu call,
// since the call ends only when a key chooses or abandons. The bar tests depend on order:
// MENUPROMPT lays the labels out and HIGHLIGHT then finds them there without being told the row.
// Cell attributes hold the background in the high digit and the foreground in the low one, so W+/B
// reads 0x1F.
struct PromptCase {
  const char* name;
  std::optional<long> first;
  std::vector<int> keys;
  int result;
};

class PromptMenu : public Headless, public testing::WithParamInterface<PromptCase> {
 protected:
  // Each prompt is text, row and column. The third stands on another row, but moves follow the
  // list order and not the place on the screen.
  const std::vector<Prompt> three{{"One", 5, 10}, {"Two", 5, 20}, {"Three", 6, 10}};
};

TEST_P(PromptMenu, WrapsJumpsAndAbandons) {
  const PromptCase& c = GetParam();
  type(c.keys);
  EXPECT_EQ(PROMPTMENU(three, c.first), c.result);
}

// A first item that is missing, 0 or above the count (4 of 3) falls back to 1. Letters are passed
// over here, whereas in HORMENU a letter chooses.
INSTANTIATE_TEST_SUITE_P(Keys, PromptMenu,
                         testing::Values(PromptCase{"MissingFirstStartsOnOne", std::nullopt, {key::kEnter}, 1},
                                         PromptCase{"ZeroFirstStartsOnOne", 0, {key::kEnter}, 1},
                                         PromptCase{"FirstAboveTheCountStartsOnOne", 4, {key::kEnter}, 1},
                                         PromptCase{"FirstWithinTheCount", 2, {key::kEnter}, 2},
                                         PromptCase{"RightOnTheLastWrapsToOne", 3, {key::kRight, key::kEnter}, 1},
                                         PromptCase{"DownOnTheLastWrapsToOne", 3, {key::kDown, key::kEnter}, 1},
                                         PromptCase{"LeftOnOneWrapsToTheLast", 1, {key::kLeft, key::kEnter}, 3},
                                         PromptCase{"UpOnOneWrapsToTheLast", 1, {key::kUp, key::kEnter}, 3},
                                         PromptCase{"PgDnJumpsToTheLast", 1, {key::kPgDn, key::kEnter}, 3},
                                         PromptCase{"PgUpJumpsToTheFirst", 3, {key::kPgUp, key::kEnter}, 1},
                                         PromptCase{
                                             "HomeEndLettersAndFunctionKeysDoNothing",
                                             2,
                                             {key::kHome, key::kEnd, 'T', 'o', key::fn(1), key::fn(10), key::kEnter},
                                             2},
                                         PromptCase{"EscAfterMovingGivesZero", 1, {key::kRight, key::kEsc}, 0}),
                         [](const testing::TestParamInfo<PromptCase>& i) { return std::string(i.param.name); });

TEST_F(PromptMenu, DrawsTheBarInTheEnhancedPairAndLeavesTheCallersColour) {
  console().setColour("W+/B,GR+/R");
  // From 1 the bar goes to 2, to 3 and back to 2, so prompt 3 has been both highlighted and
  // restored by the time the cells are checked.
  type({key::kRight, key::kRight, key::kLeft, key::kEnter});
  EXPECT_EQ(PROMPTMENU(three, 1), 2);
  EXPECT_EQ(cells(5, 10, 13), "One       Two");
  EXPECT_EQ(cells(6, 10, 5), "Three");
  EXPECT_EQ(attr(5, 10), 0x1F);  // left by the bar
  EXPECT_EQ(attr(5, 20), 0x4E);
  EXPECT_EQ(attr(6, 14), 0x1F);  // passed over and put back
  // The two pairs set above read back as five, the fifth being the same as the second.
  EXPECT_EQ(console().colourText(), "W+/B,GR+/R,N,N,GR+/R");
}

// Marks the first cell of a prompt when the menu first waits, so a redraw would show.
struct MarkingKeys : KeySource {
  std::vector<int> codes;
  // Also tells the first wait from the later ones: it is 0 until a code has been handed out.
  size_t next = 0;
  KeyPress wait() override {
    // The prompt is already drawn by the first wait, so '#' replaces its "O"; drawing the prompt
    // again would bring the "O" back.
    if (next == 0) console().cells().put(1, 1, '#', 0x07);
    // Once the codes run out every wait gives Esc, so a menu that misses its Enter ends with 0
    // instead of waiting on.
    return keyPressOf(next < codes.size() ? codes[next++] : key::kEsc);
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
};

TEST_F(PromptMenu, OnePromptStaysHighlightedAndUndrawnUnderEveryMove) {
  type({key::kEnter});
  EXPECT_EQ(PROMPTMENU({{"Ok", 1, 1}}, 1), 1);
  EXPECT_EQ(attr(1, 2), console().colours().enhanced());
  MarkingKeys keys;
  keys.codes = {key::kRight, key::kLeft, key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kEnter};
  // The keyboard is given the address of a local object, which must live until the menu below has
  // returned.
  keyboard().setSource(&keys);
  EXPECT_EQ(PROMPTMENU({{"Ok", 1, 1}}, 1), 1);
  EXPECT_EQ(cells(1, 1, 2), "#k") << "no move redrew the prompt";
}

struct AnswerCase {
  const char* name;
  bool yesFirst;
  std::vector<int> keys;
  bool result;
};

class AnswerYes : public Headless, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerYes, AnswersTrueOnlyForYes) {
  const AnswerCase& c = GetParam();
  type(c.keys);
  EXPECT_EQ(ANSWERYES(3, 5, "Delete it?", c.yesFirst), c.result);
}

// Esc answers false even with the bar on Yes, so a caller cannot tell it from a No.
INSTANTIATE_TEST_SUITE_P(Keys, AnswerYes,
                         testing::Values(AnswerCase{"EnterOnTheDefaultNo", false, {key::kEnter}, false},
                                         AnswerCase{"LeftThenEnterIsYes", false, {key::kLeft, key::kEnter}, true},
                                         AnswerCase{"EnterOnTheDefaultYes", true, {key::kEnter}, true},
                                         AnswerCase{"RightFromYesIsNo", true, {key::kRight, key::kEnter}, false},
                                         AnswerCase{"EscIsNo", true, {key::kEsc}, false}),
                         [](const testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

TEST_F(AnswerYes, PlacesTheAnswersAfterTheQuestion) {
  console().setColour("W/B,N/W");
  type({key::kEnter});
  // The question fills columns 5 to 14; after a blank the first answer starts at 16 and the second
  // at 20. With the last argument left out the bar starts on No, so Enter alone gives false.
  EXPECT_FALSE(ANSWERYES(3, 5, "Delete it?"));  // ten characters at column 5
  EXPECT_EQ(cells(3, 5, 18), "Delete it? Да  Нет");
  EXPECT_EQ(attr(3, 5), 0x17);
  EXPECT_EQ(attr(3, 16), 0x17);  // "Да " plain
  EXPECT_EQ(attr(3, 20), 0x70);  // "Нет" under the bar
  EXPECT_EQ(attr(3, 22), 0x70);
}

class HorMenu : public Headless {};

TEST_F(HorMenu, LaysPromptsOneBlankApartAndRestoresTheColour) {
  console().setColour("W/N,N/W");
  type({key::kRight, key::kEnter});
  // Each prompt starts one blank after the end of the one before: "A" at 0, "BB" at 2, "C" at 5.
  // The colour text applies to this call alone, its first pair for plain prompts and its second
  // for the bar.
  EXPECT_EQ(HORMENU(4, 0, {"A", "BB", "C"}, 1, "GR+/B,W+/R"), 2);
  EXPECT_EQ(cells(4, 0, 7), "A BB C ");
  EXPECT_EQ(attr(4, 0), 0x1E);
  EXPECT_EQ(attr(4, 1), 0x1E);  // the blank between them
  EXPECT_EQ(attr(4, 2), 0x4F);
  EXPECT_EQ(attr(4, 5), 0x1E);
  // Past the last prompt the row keeps the caller's W/N; the menu colours its prompts and the
  // blanks between them, not the whole row.
  EXPECT_EQ(attr(4, 6), 0x07);
  EXPECT_EQ(console().colourText(), "W/N,N/W,N,N,N/W");
}

TEST_F(HorMenu, EscGivesZeroAndALetterChooses) {
  type({key::kEsc});
  EXPECT_EQ(HORMENU(4, 0, {"Open", "Save", "Quit"}), 0);
  // No Enter follows: the letter matches "Save" whatever its case, and ends the menu at once.
  type({'s'});
  EXPECT_EQ(HORMENU(4, 0, {"Open", "Save", "Quit"}), 2);
}

TEST_F(HorMenu, WrapsOnlyWhenTheWrapSettingIsOn) {
  // With Wrap off, Left on the first prompt stays on 1; with it on, the same keys reach 3.
  type({key::kLeft, key::kEnter});
  EXPECT_EQ(HORMENU(4, 0, {"A", "B", "C"}), 1);
  settings().set(Setting::Wrap, Value(true));
  type({key::kLeft, key::kEnter});
  EXPECT_EQ(HORMENU(4, 0, {"A", "B", "C"}), 3);
  // Switches the setting off again; a failed EXPECT_ does not end the test, so this line is
  // reached even then.
  settings().set(Setting::Wrap, Value(false));
}

class KeyBar : public Headless {
 protected:
  // Four letters each, so a number, its label and a blank take 6 columns and label n starts at 6 *
  // (n - 1) + 1: label 2 at 7, label 10 at 55.
  const std::vector<std::string> labels{"Help", "Save", "Open", "Find", "Repl", "Goto", "Mark", "Copy", "Move", "Quit"};
};

TEST_F(KeyBar, NumbersAndLabelsFollowEachOtherAndHighlightFindsThem) {
  console().setColour("W/N");
  // Old text to the right of the bar, which ends at column 58; the row check below shows that it
  // has been cleared.
  console().writeAt(22, 70, "xyz");
  MENUPROMPT(22, labels, "GR+/B", "N/W");
  EXPECT_EQ(row(22), "1Help 2Save 3Open 4Find 5Repl 6Goto 7Mark 8Copy 9Move 0Quit" + std::string(21, ' '));
  EXPECT_EQ(attr(22, 0), 0x1E);
  EXPECT_EQ(attr(22, 1), 0x70);  // label 1 at column 1
  EXPECT_EQ(attr(22, 5), 0x1E);
  EXPECT_EQ(attr(22, 7), 0x70);   // label 2 at column 7
  EXPECT_EQ(attr(22, 55), 0x70);  // label 10 at column 55
  EXPECT_EQ(attr(22, 79), 0x1E);  // the whole row cleared in the number colour
  EXPECT_EQ(console().colourText(), "W/N,N/W,N,N,N/W");

  // Puts the cursor away from the bar, so that the checks below would notice if HIGHLIGHT left it
  // at the label.
  console().setCursor(2, 3);
  // Uses the positions kept from the MENUPROMPT above; without that call it would write at the
  // initial cells instead.
  HIGHLIGHT(labels, 10, "W+/R");
  EXPECT_EQ(cells(22, 55, 4), "Quit");
  EXPECT_EQ(attr(22, 55), 0x4F);
  EXPECT_EQ(attr(22, 58), 0x4F);
  // Column 54 holds the "0" of the tenth key, which keeps the number colour; the highlight covers
  // the label alone, columns 55 to 58.
  EXPECT_EQ(attr(22, 54), 0x1E);
  EXPECT_EQ(console().row(), 2);
  EXPECT_EQ(console().col(), 3);
  EXPECT_EQ(console().colourText(), "W/N,N/W,N,N,N/W");

  HIGHLIGHT(labels, 10, "N/W");  // the label colour again undoes it
  EXPECT_EQ(attr(22, 55), 0x70);
}

}  // namespace
}  // namespace quern::test
