// Windows, shadows and recolouring on the headless console, cell by cell.
#include "windows/windows.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/console/console.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/support/runtime.h"
#include "tests/support/screen_model.h"

namespace quern {
namespace {

using test::ExpectedScreen;
using test::expectScreen;
using test::repeat;

// Neither a blank nor a frame character, so a cell that still holds it was left alone by the
// drawing.
constexpr char kDot = '.';
constexpr uint8_t kBackground = 0x2E;  // yellow on green, so a shadow shows

// Fixture whose screen holds one known character and attribute, so that a stray write shows up in
// the comparison. The table-driven tests call SetUp() again for each case, which keeps one case's
// window out of the next.
struct Screen : test::WithRuntime {
  // Each call starts over with a fresh runtime.
  void SetUp() override {
    // The renewal comes first, because the fill and the colour must land on the console that the
    // test will use.
    renew();
    console().cells().fill(kDot, kBackground);
    // Two pairs: the standard one, bright white on blue, is attribute 0x1F, and the enhanced one,
    // black on white, is 0x70. The expected attributes below follow from these.
    console().setColour("W+/B,N/W");
  }
  ExpectedScreen background() const { return ExpectedScreen(kDot, kBackground); }
};

std::string glyphs(std::string_view cp866) { return screenToUtf8(cp866); }

TEST_F(Screen, StandardWindowBlankAreaFrameAndShadow) {
  const std::string before = console().colourText();
  WINDOW(5, 10, 12, 40);

  ExpectedScreen e = background();
  // The arguments name rows 5 to 12 and the inner columns 10 to 40. The frame takes columns 9 and
  // 41 and a blank margin columns 8 and 42, so the window is four columns wider than asked but no
  // taller.
  e.attrs(5, 8, 12, 42, 0x1F);
  e.text(5, 8, " ┌" + repeat("─", 31) + "╖ ");
  for (int r = 6; r <= 11; ++r) e.text(r, 8, " │" + repeat(" ", 31) + "║ ");
  e.text(12, 8, " ╘" + repeat("═", 31) + "╝ ");
  // The shadow is the covered area 8..42 moved one row down and two columns right, less what the
  // window hides: columns 43 and 44 beside it and row 13 from column 10 below it.
  e.attrs(6, 43, 13, 44, 0x07).attrs(13, 10, 13, 44, 0x07);
  expectScreen(console().cells(), e);
  // Drawing must not leave the caller with another colour setting.
  EXPECT_EQ(console().colourText(), before);
  EXPECT_EQ(console().row(), 5);
  EXPECT_EQ(console().col(), 25) << "the cursor stands where the empty title was written";
}

TEST_F(Screen, AlternativeWindowFrameMarkAndTitleBar) {
  WINDOW(5, 10, 8, 20, "Ab", "alt");

  ExpectedScreen e = background();
  // This style has no blank margin: the frame itself stands in columns 9 and 21, around the inner
  // columns 10 to 20. Its shadow therefore begins at column 22 and not at 23.
  e.attrs(5, 9, 8, 21, 0x1F);
  e.bytes(5, 9, "\xD0" + std::string(11, '\xD2') + "\xCA");
  for (int r = 6; r <= 7; ++r) e.bytes(r, 9, "\x01" + std::string(11, ' ') + "\xCB");
  e.bytes(8, 9, "\xDE" + std::string(11, '\xDD') + "\xD7");
  e.attrs(6, 22, 9, 23, 0x07).attrs(9, 11, 9, 23, 0x07);
  // The expectation is built in drawing order: the mark replaces the corner and the first cell of
  // the top line, and the title bar then covers the rest of the row.
  e.bytes(5, 9, "\xCE\x02").attrs(5, 9, 5, 10, 0x0F);      // the mark: standard foreground on black
  e.text(5, 11, "    Ab     ").attrs(5, 11, 5, 21, 0x70);  // covers the top-right corner
  expectScreen(console().cells(), e);
  // The bar is 11 cells wide from column 11, so the cursor ends just past it at 11 + 11 = 22.
  EXPECT_EQ(console().col(), 22);
}

// The title is centred by (31 - length) / 2, cut to a whole number: "Ab" gives 14 and "Привет" 12.
// In the standard window the 34-character title runs from column 9 to 42, over both frame corners
// and the right margin. The alternative window keeps the first 31 characters, the width of its
// bar.
TEST_F(Screen, TitlesAreTrimmedCentredAndCutOnlyInTheAlternativeWindow) {
  // Rows are compared as UTF-8, so the two raw mark bytes are converted in the same way.
  const std::string mark = glyphs("\xCE\x02");
  struct Case {
    std::string title;  // CP866
    const char* type;
    std::string row5;
  } cases[] = {
      {" Ab ", "ME", repeat(".", 8) + " ┌" + repeat("─", 14) + "Ab" + repeat("─", 15) + "╖ " + repeat(".", 37)},
      {"", "ME", repeat(".", 8) + " ┌" + repeat("─", 31) + "╖ " + repeat(".", 37)},
      // Inner width 31, title 34: the offset -1.5 is cut toward zero to -1.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567", "ME",
       repeat(".", 8) + " ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567" + repeat(".", 37)},
      {cp("  Привет  "), "ME",
       repeat(".", 8) + " ┌" + repeat("─", 12) + "Привет" + repeat("─", 13) + "╖ " + repeat(".", 37)},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567", "X",
       repeat(".", 9) + mark + "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234" + repeat(".", 38)},
      {" Ab ", "X", repeat(".", 9) + mark + repeat(" ", 14) + "Ab" + repeat(" ", 15) + repeat(".", 38)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("title \"" + toUtf8(c.title) + "\" type " + c.type);
    SetUp();
    WINDOW(5, 10, 12, 40, c.title, c.type);
    EXPECT_EQ(console().cells().rowUtf8(5), c.row5);
  }
}

// Only a missing type or exactly "ME", in either case, gives the standard frame. A leading space,
// an extra letter or an empty text selects the alternative one. Column 9 tells them apart, as it
// holds either the corner or the first cell of the mark.
TEST_F(Screen, WindowStyleComesFromTheTypeInAnyLetterCase) {
  struct Case {
    std::optional<std::string> type;
    char corner;  // the cell left of the first inner column
  } cases[] = {{std::nullopt, '\xDA'}, {"ME", '\xDA'},  {"me", '\xDA'}, {"Me", '\xDA'},
               {" ME", '\xCE'},        {"MEX", '\xCE'}, {"", '\xCE'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type ? "\"" + *c.type + "\"" : "NIL");
    SetUp();
    WINDOW(5, 10, 12, 40, std::nullopt, c.type);
    EXPECT_EQ(console().cells().ch(5, 9), c.corner);
  }
}

// The title's attribute comes from the second pair of the given colour: BG/RB is cyan on magenta,
// 0x53. With no colour given, the current setting's second pair, N/W, gives 0x70.
TEST_F(Screen, TitleTakesTheEnhancedPairOfTheGivenColourAndTheFrameTheCurrentOne) {
  struct Case {
    std::optional<std::string> colour;
    uint8_t title;
  } cases[] = {{std::nullopt, 0x70},
               {"GR+/R,W+/N", 0x0F},
               {"GR+/R,BG/RB,W/N", 0x53},
               {"GR+/R", 0x1F}};  // one pair: no enhanced pair, the title keeps the frame's colour
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour.value_or("NIL"));
    SetUp();
    WINDOW(5, 10, 12, 40, "Ab", std::nullopt, c.colour);
    // "Ab" starts at 10 + (31 - 2) / 2 = 24, so column 23 is the last frame cell before it.
    EXPECT_EQ(console().cells().attr(5, 24), c.title);
    EXPECT_EQ(console().cells().attr(5, 9), 0x1F);
    EXPECT_EQ(console().cells().attr(5, 23), 0x1F);
    // The colour argument serves this one window; the setting made in SetUp() still stands,
    // written out with all five of its fields.
    EXPECT_EQ(console().colourText(), "W+/B,N/W,N,N,N/W");
  }
}

// A window past an edge shows exactly the cells that the same window shows
// when moved wholly onto the screen, and nothing else changes.
TEST_F(Screen, WindowsPastAnEdgeAreClippedCellByCell) {
  // The move must bring margins and shadow onto the screen too, not just the given rectangle. For
  // "wholly off", adding 25 and 40 turns (-20, -30, -5, -15) into (5, 10, 20, 25).
  struct Case {
    const char* name;
    int top, left, bottom, right;
    const char* title;
    const char* type;
    int dr, dc;  // a move that brings the whole window onto the screen
  } cases[] = {
      {"touching the left edge", 0, 2, 3, 10, "Ab", "ME", 5, 5},
      {"past the left edge", 1, 0, 4, 10, "Ab", "ME", 5, 5},
      {"past the top and left", -3, -6, 2, 5, "Ab", "ME", 10, 20},
      {"touching the bottom right", 20, 60, 23, 75, "Ab", "ME", -5, -5},
      {"past the bottom and right", 22, 70, 27, 85, "Ab", "ME", -10, -20},
      {"wholly off", -20, -30, -5, -15, "Ab", "ME", 25, 40},
      {"title past the left edge", 2, 1, 5, 3, "A long title", "ME", 5, 20},
      {"alternative past the left", 0, 0, 3, 10, "Ab", "X", 5, 5},
      {"alternative past the right", 20, 72, 26, 85, "Ab", "X", -10, -20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    WINDOW(c.top + c.dr, c.left + c.dc, c.bottom + c.dr, c.right + c.dc, c.title, c.type);
    // A copy, since the next SetUp() wipes the console that it was taken from.
    const CellBuffer reference = console().cells();
    SetUp();
    WINDOW(c.top, c.left, c.bottom, c.right, c.title, c.type);
    for (int r = 0; r < CellBuffer::kRows; ++r)
      for (int col = 0; col < CellBuffer::kCols; ++col) {
        int rr = r + c.dr, rc = col + c.dc;
        // A cell whose counterpart lies off the reference screen cannot belong to the window,
        // which is wholly on it there, so the background is expected. With a move of (-10, -20),
        // cell (0, 0) looks at (-10, -20) and must still be a dot.
        bool moved = rr >= 0 && rr < CellBuffer::kRows && rc >= 0 && rc < CellBuffer::kCols;
        char ch = moved ? reference.ch(rr, rc) : kDot;
        uint8_t attr = moved ? reference.attr(rr, rc) : kBackground;
        // A fatal check stops the test at the first wrong cell instead of reporting hundreds.
        ASSERT_EQ(console().cells().ch(r, col), ch) << "row " << r << " col " << col;
        ASSERT_EQ(console().cells().attr(r, col), attr) << "row " << r << " col " << col;
      }
  }
}

TEST_F(Screen, AWindowFarLargerThanTheScreenDrawsOnlyWhatIsOnIt) {
  WINDOW(-100000, -100000, 100000, 100000);
  ExpectedScreen whole = background();
  // Frame, margins and shadow all fall outside, which leaves the window's blank interior on the
  // whole screen.
  whole.attrs(0, 0, CellBuffer::kRows - 1, CellBuffer::kCols - 1, 0x1F);
  for (int r = 0; r < CellBuffer::kRows; ++r) whole.text(r, 0, repeat(" ", CellBuffer::kCols));
  expectScreen(console().cells(), whole);
  EXPECT_EQ(console().row(), 0);
  EXPECT_EQ(console().col(), 0);

  SetUp();
  // Only the sides are out of sight here, so the top and bottom rows are unbroken lines without
  // corners.
  WINDOW(3, -100000, 6, 100000);
  EXPECT_EQ(glyphs(console().cells().rowText(3)), repeat("─", CellBuffer::kCols));
  EXPECT_EQ(glyphs(console().cells().rowText(4)), repeat(" ", CellBuffer::kCols));
  EXPECT_EQ(glyphs(console().cells().rowText(6)), repeat("═", CellBuffer::kCols));
  EXPECT_EQ(console().cells().attr(7, 0), 0x07) << "the shadow below";
}

TEST_F(Screen, ShadowChangesOnlyAttributesAndTwiceIsOnce) {
  // A row of other characters in the current colour, 0x1F, crosses the shadow's path and shows
  // that the shadow keeps the text.
  console().writeAt(3, 0, std::string(80, 'x'));
  SHADOW(2, 5, 4, 20);
  const CellBuffer once = console().cells();
  ExpectedScreen e = background();
  e.text(3, 0, std::string(80, 'x')).attrs(3, 0, 3, 79, 0x1F);
  // For (2, 5, 4, 20) the shadow covers columns 21 and 22 in rows 3 to 5, and row 5 from column 7.
  e.attrs(3, 21, 5, 22, 0x07).attrs(5, 7, 5, 22, 0x07);
  expectScreen(once, e);
  SHADOW(2, 5, 4, 20);
  EXPECT_EQ(console().cells(), once);
}

struct Rect {
  int top, left, bottom, right;
};

// The attribute of every cell is `attr` inside the rectangle's part on the
// screen and the background elsewhere; no character changed.
void expectPainted(const Rect& r, uint8_t attr) {
  for (int row = 0; row < CellBuffer::kRows; ++row)
    for (int col = 0; col < CellBuffer::kCols; ++col) {
      bool inside = row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
      // A fatal failure returns from this helper alone, so the caller's remaining cases still run.
      ASSERT_EQ(console().cells().attr(row, col), inside ? attr : kBackground) << "row " << row << " col " << col;
      ASSERT_EQ(console().cells().ch(row, col), kDot);
    }
}

// "GR+/R", yellow on red, is attribute 0x4E. The rectangle {0, 0, -1, -1} contains no cell, so
// those cases expect an untouched screen.
TEST_F(Screen, PaintRecoloursTheRectanglePartOnTheScreen) {
  struct Case {
    const char* name;
    Rect rect;
    Rect painted;  // the part on the screen; empty when right < left
  } cases[] = {
      {"inside", {2, 3, 4, 10}, {2, 3, 4, 10}},
      {"one cell", {7, 7, 7, 7}, {7, 7, 7, 7}},
      {"whole screen", {0, 0, 24, 79}, {0, 0, 24, 79}},
      {"past the top and left", {-3, -5, 2, 4}, {0, 0, 2, 4}},
      {"past the bottom and right", {20, 70, 40, 300}, {20, 70, 24, 79}},
      {"around the screen", {-10, -10, 100, 100}, {0, 0, 24, 79}},
      {"wholly above", {-9, 0, -1, 79}, {0, 0, -1, -1}},
      {"wholly right", {0, 80, 24, 90}, {0, 0, -1, -1}},
      {"reversed rows", {5, 5, 4, 10}, {0, 0, -1, -1}},
      {"reversed columns", {5, 10, 8, 5}, {0, 0, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PAINT(c.rect.top, c.rect.left, c.rect.bottom, c.rect.right, "GR+/R");
    expectPainted(c.painted, 0x4E);
  }
}

// The record's bytes are row and column counted from 1, then height, width and attribute. {3, 5,
// 2, 3, 0x4E} thus paints rows 2 to 3 and columns 4 to 6. A record of four bytes paints nothing.
TEST_F(Screen, CfillStoresTheAttributeOfItsRecord) {
  struct Case {
    const char* name;
    std::string record;
    Rect painted;
  } cases[] = {
      {"one full row", test::bytes({1, 1, 1, 80, 0x4E}), {0, 0, 0, 79}},
      {"a block", test::bytes({3, 5, 2, 3, 0x4E}), {2, 4, 3, 6}},
      {"the last cell", test::bytes({25, 80, 1, 1, 0x4E}), {24, 79, 24, 79}},
      // Cells past the right edge are left out, not carried onto the next row.
      {"past the right edge", test::bytes({1, 71, 2, 20, 0x4E}), {0, 70, 1, 79}},
      {"past the bottom", test::bytes({24, 1, 10, 2, 0x4E}), {23, 0, 24, 1}},
      {"below the screen", test::bytes({26, 1, 1, 80, 0x4E}), {0, 0, -1, -1}},
      {"row byte 0 is above the screen", test::bytes({0, 1, 1, 80, 0x4E}), {0, 0, -1, -1}},
      {"zero height", test::bytes({1, 1, 0, 80, 0x4E}), {0, 0, -1, -1}},
      {"zero width", test::bytes({1, 1, 5, 0, 0x4E}), {0, 0, -1, -1}},
      {"too short a record", test::bytes({1, 1, 5, 5}), {0, 0, -1, -1}},
      {"largest bytes", test::bytes({255, 255, 255, 255, 0x4E}), {0, 0, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CFILL(c.record);
    expectPainted(c.painted, 0x4E);
  }
}

TEST_F(Screen, PaintAndShadowGoThroughTheSameRecordAsCfill) {
  // The helper takes row and column counted from 0 and stores them counted from 1. The width 30 is
  // 56 - 27 + 1, and 26 is 0x1A, bright green on blue, the same as "G+/B".
  EXPECT_EQ(cfillRecord(9, 27, 1, 30, 26), test::bytes({10, 28, 1, 30, 26}));
  PAINT(9, 27, 9, 56, "G+/B");
  const CellBuffer painted = console().cells();
  SetUp();
  CFILL(cfillRecord(9, 27, 1, 30, 26));
  EXPECT_EQ(console().cells(), painted);
}

}  // namespace
}  // namespace quern
