// The console's light-bar prompt menu over prompts placed on the screen.
#include "platform/ui/lightbar.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// Runs the menu over three prompts on row 2 and checks the number it gives back and the colours it
// leaves on the cells. A case holds the scripted keys, the prompt to start on and the wrap flag.
// The fixture queues the keys first and then starts the menu, which reads them until one of them
// ends it. The result is the chosen prompt's number counted from 1, or 0 for Esc.
struct LightBarCase {
  const char* name;
  std::vector<int> keys;
  int first;
  bool wrap;
  int result;
};

class LightBarMenu : public Headless, public testing::WithParamInterface<LightBarCase> {
 protected:
  // The blank before Alpha is deliberate input: the letter 'a' still has to find that prompt.
  int run(int first, bool wrap) {
    return runLightBarMenu(console(), keyboard(), {{" Alpha", 2, 0}, {"Beta", 2, 10}, {"gamma", 2, 20}}, first, wrap);
  }
};

TEST_P(LightBarMenu, ChoosesByMovesEndsAndLetters) {
  const LightBarCase& c = GetParam();
  // The menu reads its keys inside the call, so they have to be queued before it.
  type(c.keys);
  EXPECT_EQ(run(c.first, c.wrap), c.result);
}

const int kE = key::kEnter;
INSTANTIATE_TEST_SUITE_P(
    Keys, LightBarMenu,
    testing::Values(LightBarCase{"EnterChoosesTheFirst", {kE}, 1, false, 1},
                    LightBarCase{"FirstBelowOneStartsAtTheFirst", {kE}, 0, false, 1},
                    LightBarCase{"FirstAboveTheCountStartsAtTheLast", {kE}, 9, false, 3},
                    LightBarCase{
                        "DownStopsAtTheLastWithoutWrap", {key::kDown, key::kDown, key::kDown, kE}, 1, false, 3},
                    LightBarCase{"DownWrapsToTheFirst", {key::kDown, key::kDown, key::kDown, kE}, 1, true, 1},
                    LightBarCase{"UpStopsAtTheFirstWithoutWrap", {key::kUp, kE}, 1, false, 1},
                    LightBarCase{"LeftWrapsToTheLast", {key::kLeft, kE}, 1, true, 3},
                    LightBarCase{"RightGoesToTheNext", {key::kRight, kE}, 1, false, 2},
                    LightBarCase{"EndAndHome", {key::kEnd, key::kHome, key::kDown, kE}, 2, false, 2},
                    LightBarCase{"PgUpChoosesTheCurrent", {key::kDown, key::kPgUp}, 1, false, 2},
                    LightBarCase{"PgDnChoosesTheCurrent", {key::kPgDn}, 3, false, 3},
                    LightBarCase{"EscGivesZero", {key::kDown, key::kEsc}, 1, false, 0},
                    LightBarCase{"LetterChoosesAtOnceIgnoringCase", {'G'}, 1, false, 3},
                    LightBarCase{"LetterSkipsLeadingBlanks", {'a'}, 3, false, 1},
                    LightBarCase{"UnmatchedLetterDoesNothing", {'z', key::kDown, kE}, 1, false, 2}),
    [](const testing::TestParamInfo<LightBarCase>& i) { return std::string(i.param.name); });

TEST_F(LightBarMenu, ShowsTheBarInTheEnhancedPairAndTheOthersInTheStandard) {
  console().setColour("W+/B,GR+/R");
  type({key::kDown});
  EXPECT_EQ(run(1, false), 0);  // Esc after the last key
  EXPECT_EQ(cells(2, 0, 25), " Alpha    Beta      gamma");
  // W+/B is 0x1F and GR+/R is 0x4E. Down has moved the bar from Alpha to Beta, so Beta's cells,
  // columns 10 to 13, carry the second pair and its neighbours the first.
  EXPECT_EQ(attr(2, 0), 0x1F);
  EXPECT_EQ(attr(2, 10), 0x4E);
  EXPECT_EQ(attr(2, 13), 0x4E);
  EXPECT_EQ(attr(2, 20), 0x1F);
}

}  // namespace
}  // namespace quern::test
