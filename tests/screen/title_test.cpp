// The title screen and the working background.
#include <gtest/gtest.h>

#include <set>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "screen/screen.h"
#include "tests/support/runtime.h"
#include "tests/support/screen_model.h"

namespace quern {
namespace {

using test::repeat;
using test::WatchingKeys;

// Drives TITUL and SUBTITLE on a test console and compares what they leave there: characters,
// attribute bytes, colour setting and cursor. The title runs until a key arrives, so its tests
// first call type() to install a scripted key source. That source records the screen at each look
// at the keyboard, which lets a test go through the flashing look by look after the title has
// returned. SUBTITLE is given no keys but depends on two public variables, which the derived
// fixture declares.
struct Title : test::WithRuntime {
  // Detaches the source before the fixture's members are destroyed, since the keyboard holds a
  // bare pointer to an object that keys owns.
  void TearDown() override { keyboard().setSource(nullptr); }
  // idleLooks is how many looks find nothing before the first code is delivered.
  void type(std::vector<int> codes, int idleLooks = 0) {
    keys = std::make_unique<WatchingKeys>(std::move(codes), idleLooks);
    keyboard().setSource(keys.get());
  }
  static TitleTexts texts() {
    TitleTexts t;
    t.lines = {"Line one", "Line two", "Line three", "Line four", "Line five", cp("Склад и учёт")};
    t.version = "2.1";
    t.versionDate = "03.05.99";
    t.author = cp("Иванов И.И.");
    t.town = cp("г. Томск");
    t.dealerCaption = cp("Дилер:");
    t.dealer = "Quern Ltd";
    return t;
  }
  std::unique_ptr<WatchingKeys> keys;
};

// Cuts the cells first and converts afterwards, so n counts screen columns. The 12 columns of the
// sixth line become 22 bytes in UTF-8, and cutting after the conversion could split a letter.
std::string text(const CellBuffer& cells, int row, int col, size_t n) {
  return toUtf8(cells.rowText(row).substr(static_cast<size_t>(col), n));
}

TEST_F(Title, DrawsTheBackgroundTheTwoWindowsAndTheirTexts) {
  type({key::kEnter});
  TITUL(texts());
  const CellBuffer& s = console().cells();
  EXPECT_EQ(s.rowText(0), std::string(80, ' '));
  EXPECT_EQ(s.rowAttrsHex(0), repeat("03", 80));
  const std::vector<std::string> bg = titleBackground();
  EXPECT_EQ(s.rowText(1), bg[0] + " ");
  EXPECT_EQ(s.rowText(2), bg[1] + " ");
  for (int r = 13; r <= 16; ++r)
    EXPECT_EQ(s.rowText(r).substr(0, 8), bg[static_cast<size_t>(2 + (r - 3) % 3)].substr(0, 8)) << r;
  EXPECT_EQ(s.rowText(24), bg[5] + " ");
  EXPECT_EQ(s.attr(24, 0), 0x4F);
  EXPECT_EQ(s.attr(24, 79), 0x03);

  EXPECT_EQ(toUtf8(s.rowText(3).substr(18, 45)), " ┌" + repeat("─", 41) + "╖ ");
  EXPECT_EQ(s.attr(3, 19), 0x1E);
  EXPECT_EQ(text(s, 4, 27, 8), "Line one");
  EXPECT_EQ(s.attr(4, 27), 0x1B);
  EXPECT_EQ(text(s, 8, 27, 9), "Line five");
  EXPECT_EQ(text(s, 9, 27, 12), "Склад и учёт");
  EXPECT_EQ(text(s, 10, 27, 14), "2.1 (03.05.99)");
  EXPECT_EQ(s.attr(10, 27), 0x1B);

  EXPECT_EQ(toUtf8(s.rowText(17).substr(8, 66)), " ┌" + repeat("─", 62) + "╖ ");
  EXPECT_EQ(text(s, 18, 13, 6), "Автор:");
  EXPECT_EQ(s.attr(18, 13), 0x5E);
  EXPECT_EQ(text(s, 18, 21, 11), "Иванов И.И.");
  EXPECT_EQ(s.attr(18, 21), 0x5F);
  EXPECT_EQ(text(s, 19, 21, 8), "г. Томск");
  EXPECT_EQ(text(s, 20, 13, 16), "Дилер: Quern Ltd");
  EXPECT_EQ(s.attr(20, 13), 0x5E);
  EXPECT_EQ(s.attr(20, 20), 0x5F);

  EXPECT_EQ(console().colourText(), "W+/BR,N/W,N,N,N/W");
  EXPECT_FALSE(console().cursorVisible());
}

TEST_F(Title, AnEmptyDealerCaptionPutsTheDealerAtColumn14) {
  TitleTexts t = texts();
  t.dealerCaption = "";
  type({key::kEnter});
  TITUL(t);
  EXPECT_EQ(text(console().cells(), 20, 13, 10), " Quern Ltd");
}

TEST_F(Title, TheSixthLineFlashesThroughTheFourColoursUntilAKey) {
  type({'q'}, 9);  // nine looks find nothing, the tenth finds q
  TITUL(texts());
  ASSERT_EQ(keys->seen.size(), 10u);
  for (size_t i = 0; i < keys->seen.size(); ++i) {
    SCOPED_TRACE("look " + std::to_string(i));
    const CellBuffer& s = keys->seen[i];
    // Look i sees colour i % 4, so the last one, i = 9, sees colour 1. The flashing covers the
    // thirty columns 27 to 56, and the cells on either side keep 0x1E.
    for (int c = 27; c <= 56; ++c) ASSERT_EQ(s.attr(9, c), kTitleFlash[i % 4]) << c;
    EXPECT_EQ(s.attr(9, 26), 0x1E);
    EXPECT_EQ(s.attr(9, 57), 0x1E);
    EXPECT_EQ(s.rowText(9), keys->seen[0].rowText(9)) << "only attributes change";
  }
  EXPECT_EQ(console().cells().attr(9, 27), kTitleFlash[1]) << "the colour it had when the key came";
  EXPECT_EQ(keys->waits, 0) << "the title never blocks without a time limit";
  EXPECT_EQ(keys->drops, 2) << "the type-ahead is emptied before and after";
  EXPECT_EQ(keyboard().last(), 'q');
}

// The 'a' is pushed before the title starts and must be dropped by it. Otherwise it would end the
// title ahead of the two idle looks and the Enter that make up the three counted here.
TEST_F(Title, AKeyAlreadyWaitingDoesNotEndTheTitleAndNoneRemains) {
  keyboard().push('a');
  type({key::kEnter}, 2);
  TITUL(texts());
  EXPECT_EQ(keys->seen.size(), 3u);
  EXPECT_EQ(keyboard().last(), key::kEnter);
  EXPECT_FALSE(keyboard().pending());
}

TEST_F(Title, BackgroundLinesAre79BlockAndShadeCharacters) {
  const std::set<char> blocks = {'\xB0', '\xB1', '\xB2', '\xDB', '\xDC', '\xDD', '\xDE', '\xDF'};
  const std::vector<std::string> bg = titleBackground();
  ASSERT_EQ(bg.size(), 6u);
  for (const std::string& line : bg) {
    EXPECT_EQ(line.size(), 79u);
    for (char c : line) EXPECT_TRUE(blocks.count(c)) << static_cast<int>(static_cast<unsigned char>(c));
  }
}

struct Subtitle : Title {
  // In COLORNUM's numbering W/B is 1 * 16 + 7 = 0x17 and GR+/RB is 5 * 16 + 14 = 0x5E, the
  // attributes expected below for the shading and the window frame.
  void SetUp() override {
    memvars().declarePublic("MAINFON", Value("W/B"));
    memvars().declarePublic("COLOR1", Value("GR+/RB"));
  }
};

TEST_F(Subtitle, ShadedScreenWithTheTwoWindowsAndCentredNames) {
  SUBTITLE("abc", cp("Авторы"));
  const CellBuffer& s = console().cells();
  EXPECT_EQ(toUtf8(s.rowText(0)), repeat("░", 80));
  EXPECT_EQ(s.rowAttrsHex(0), repeat("17", 80));
  EXPECT_EQ(toUtf8(s.rowText(1)), repeat("░", 4) + " ┌" + repeat("─", 67) + "╖ " + repeat("░", 5));
  EXPECT_EQ(s.attr(1, 5), 0x5E);
  // 66 columns: 31 blanks before "abc" and 32 after it.
  EXPECT_EQ(s.rowText(2).substr(7, 66), std::string(31, ' ') + "abc" + std::string(32, ' '));
  EXPECT_EQ(s.attr(2, 7), 0x1B);
  EXPECT_EQ(toUtf8(s.rowText(22).substr(7, 66)), std::string(30, ' ') + "Авторы" + std::string(30, ' '));
  EXPECT_EQ(toUtf8(s.rowText(21)), repeat("░", 2) + " ┌" + repeat("─", 71) + "╖ " + repeat("░", 3));
  EXPECT_EQ(s.attr(4, 10), 0x07) << "the shadow";
  EXPECT_EQ(console().colourText(), "BG+/B,N/W,N,N,N/W");
  EXPECT_FALSE(console().cursorVisible());
}

// The 67th column read is the frame's right side, which shows that the 70 letters stop at 66 and
// do not overwrite it.
TEST_F(Subtitle, LongNamesAreCutAndAnEmptyOneIsBlank) {
  SUBTITLE(std::string(70, 'x'), "");
  EXPECT_EQ(console().cells().rowText(2).substr(7, 67), std::string(66, 'x') + "\xBA");
  EXPECT_EQ(console().cells().rowText(22).substr(7, 66), std::string(66, ' '));
}

TEST_F(Subtitle, WithoutItsPublicsTheDefaultErrorHandlingEndsTheRun) {
  memvars().clear();
  EXPECT_THROW(SUBTITLE("a", "b"), ProgramExit);
}

}  // namespace
}  // namespace quern
