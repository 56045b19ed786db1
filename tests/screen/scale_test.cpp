// The progress scale: its window and ruler, and the bar and figure of SCALE.
#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "screen/screen.h"
#include "tests/support/runtime.h"
#include "tests/support/screen_model.h"

namespace quern {
namespace {

using test::repeat;

// Checks the two halves of the progress scale. DRAWSCALE draws the window and ruler and stores the
// position and colour; SCALE then finds its place through those stored settings and writes the bar
// and the figure. A fresh runtime for each SetUp also renews the settings, and the dotted
// background shows which cells were written.
constexpr uint8_t kBackground = 0x2E;
// 41 columns: a left end and ten tenths of 4 columns each, so a column is 2.5 per cent. With the 6
// characters of "  0.0%" it fills the 47 columns inside the window.
const std::string kRuler = "╞═══╧═══╪═══╧═══╪═══╧═══╪═══╧═══╪═══╧═══╡";

struct Scale : test::WithRuntime {
  // Each call starts over with a fresh runtime.
  void SetUp() override {
    renew();
    console().cells().fill('.', kBackground);
    console().setColour("W+/B,N/W");
  }
  std::string row(int r) { return console().cells().rowUtf8(r); }
};

TEST_F(Scale, DrawscaleFramesTheRulerAndTheFirstFigure) {
  DRAWSCALE(5, 10, std::string("  Copying  "));
  // The title loses its outer blanks, and the 40 dashes that remain beside it are split evenly.
  EXPECT_EQ(row(5), repeat(".", 8) + " ┌" + repeat("─", 20) + "Copying" + repeat("─", 20) + "╖ " + repeat(".", 21));
  EXPECT_EQ(row(6), repeat(".", 8) + " │" + repeat(" ", 47) + "║ " + repeat(".", 21));
  EXPECT_EQ(row(7), repeat(".", 8) + " │" + kRuler + "  0.0%║ " + repeat(".", 21));
  EXPECT_EQ(row(8), repeat(".", 8) + " ╘" + repeat("═", 47) + "╝ " + repeat(".", 21));
  EXPECT_EQ(console().cells().attr(7, 10), 0x1F);
  EXPECT_EQ(console().cells().attr(7, 56), 0x1F);
  EXPECT_EQ(console().colourText(), "W+/B,N/W,N,N,N/W");
  // These are what a later SCALE reads. Without a colour argument the current colour is stored.
  EXPECT_EQ(scaleSettings().yScale, 5);
  EXPECT_EQ(scaleSettings().xScale, 10);
  EXPECT_EQ(scaleSettings().colorScale, "W+/B,N/W,N,N,N/W");
}

TEST_F(Scale, TitlesAreTrimmedAndCutAndBlankMeansNone) {
  struct Case {
    std::optional<std::string> title;
    std::string row5;
  } cases[] = {
      {std::nullopt, " ┌" + repeat("─", 47) + "╖ "},
      {"     ", " ┌" + repeat("─", 47) + "╖ "},
      // 60 characters are cut to their first 46.
      {std::string(20, 'a') + std::string(40, 'b'), " ┌" + std::string(20, 'a') + std::string(26, 'b') + "─╖ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.value_or("NIL"));
    SetUp();
    DRAWSCALE(5, 10, c.title);
    EXPECT_EQ(row(5), repeat(".", 8) + c.row5 + repeat(".", 21));
  }
}

TEST_F(Scale, WithoutAWindowOnlyTheRulerIsWrittenInTheScaleColours) {
  // The title has no frame to stand in here, so it is not shown.
  DRAWSCALE(5, 10, std::string("Title"), std::string("GR+/R"), false);
  for (int r = 0; r < 25; ++r) {
    if (r != 7) {
      EXPECT_EQ(row(r), repeat(".", 80)) << r;
    }
  }
  EXPECT_EQ(row(7), repeat(".", 10) + kRuler + "  0.0%" + repeat(".", 23));
  EXPECT_EQ(console().cells().attr(7, 10), 0x4E);
  EXPECT_EQ(console().colourText(), "W+/B,N/W,N,N,N/W");
}

TEST_F(Scale, ScaleFillsTheBarAndWritesThePercentage) {
  struct Case {
    double total, done;
    // One block more than the whole columns reached out of 40: 2 of 3 gives 26.67, so 26 + 1 = 27.
    // A share above the total counts as full, and a total of 0 as nothing done.
    int blocks;
    const char* figure;
  } cases[] = {
      {3, 0, 1, "  0.0"}, {3, 1, 14, " 33.3"}, {3, 2, 27, " 66.7"},  {3, 3, 41, "100.0"},   {3, 6, 41, "100.0"},
      {0, 5, 1, "  0.0"}, {0, 0, 1, "  0.0"},  {10, 3, 13, " 30.0"}, {400, 49, 5, " 12.3"},  // 12.25 rounds half up
      {8, 1, 6, " 12.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
    SetUp();
    DRAWSCALE(5, 10, std::nullopt, std::string("GR+/B"));
    // Changed after DRAWSCALE to show that SCALE paints in the stored GR+/B, 0x1E, and gives this
    // colour back.
    console().setColour("W/N");
    SCALE(c.total, c.done);
    EXPECT_EQ(row(6),
              repeat(".", 8) + " │" + repeat("▄", c.blocks) + repeat(" ", 47 - c.blocks) + "║ " + repeat(".", 21));
    EXPECT_EQ(row(7), repeat(".", 8) + " │" + kRuler + c.figure + "%║ " + repeat(".", 21));
    EXPECT_EQ(console().cells().attr(6, 10), 0x1E);
    EXPECT_EQ(console().cells().attr(7, 51), 0x1E);
    EXPECT_EQ(console().colourText(), "W/N,N/W,N,N,N/W");
  }
}

TEST_F(Scale, ASmallerShareLeavesTheLongerBarStanding) {
  DRAWSCALE(5, 10);
  SCALE(4, 3);
  SCALE(4, 1);
  // 3 of 4 draws 30 + 1 = 31 blocks. 1 of 4 writes its 11 over them and clears none, while the
  // figure does go down.
  EXPECT_EQ(row(6), repeat(".", 8) + " │" + repeat("▄", 31) + repeat(" ", 16) + "║ " + repeat(".", 21));
  EXPECT_EQ(toUtf8(console().cells().rowText(7).substr(51, 6)), " 25.0%");
}

TEST_F(Scale, BeforeAnyDrawscaleTheScaleStandsAtTheTopLeft) {
  SCALE(2, 1);
  EXPECT_EQ(row(1), repeat("▄", 21) + repeat(".", 59));
  // SCALE writes five characters and no percent sign; that sign comes from DRAWSCALE, which has
  // not run.
  EXPECT_EQ(row(2), repeat(".", 41) + " 50.0" + repeat(".", 34));
  EXPECT_EQ(console().cells().attr(1, 0), 0x07);
  EXPECT_EQ(console().cells().attr(2, 41), 0x07);
}

TEST_F(Scale, AScalePastTheScreenEdgeIsClipped) {
  DRAWSCALE(22, 60);
  SCALE(1, 1);
  // Only 20 columns are left from column 60, so the full bar of 41 shows 20 blocks.
  EXPECT_EQ(row(23), repeat(".", 58) + " │" + repeat("▄", 20));
  // The figure would begin at column 60 + 41 = 101 and the lower frame on row 25, both off the
  // screen.
  EXPECT_EQ(toUtf8(console().cells().rowText(24).substr(58)), " │╞═══╧═══╪═══╧═══╪═══");
}

}  // namespace
}  // namespace quern
