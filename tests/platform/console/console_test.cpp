/*
 * Checks colour settings and the text screen on consoles that each test builds for itself. A
 * colour text is parsed into attribute bytes, with the background in the high four bits and the
 * foreground in the low four, and the console's writes put them into its cells. Writing moves the
 * cursor, so later output depends on what came before.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include "platform/core/cp866.h"

namespace quern {
namespace {

TEST(ColourSetting, ReadsBackAndFillsTheUnselectedEntry) {
  ColourSetting c;
  EXPECT_EQ(c.text(), "W/N,N/W,N,N,N/W");
  EXPECT_EQ(c.standard(), 0x07);
  EXPECT_EQ(c.enhanced(), 0x70);

  c.set("GR+/B,W+/R");
  // GR is 6 and "+" adds 8, giving E on blue, 1: 0x1E.
  EXPECT_EQ(c.standard(), 0x1E);
  EXPECT_EQ(c.enhanced(), 0x4F);
  EXPECT_EQ(c.attr(5), 0x4F) << "entry 5 takes entry 2 when only that was given";
  EXPECT_EQ(c.text(), "GR+/B,W+/R,N,N,W+/R");

  c.set("W/N,N/W,,,BG/N");
  EXPECT_EQ(c.attr(5), 0x03);
  c.set("");
  EXPECT_EQ(c.text(), "W/N,N/W,N,N,N/W");
  EXPECT_EQ(ColourSetting::parsePair("N/W*"), 0xF0) << "a bright background";
  EXPECT_EQ(ColourSetting::parsePair("rb+/gr"), 0x6D);
}

TEST(Console, WritesBoxesAndKeepsTheCursorBehindTheText) {
  Settings settings;
  Console con(settings);
  con.setColour("W+/B");
  con.writeAt(2, 78, "abc");
  EXPECT_EQ(con.cells().ch(2, 79), 'b');
  EXPECT_EQ(con.cells().ch(3, 0), 'c');
  EXPECT_EQ(con.cells().attr(3, 0), 0x1F);
  EXPECT_EQ(con.row(), 3);
  EXPECT_EQ(con.col(), 1);

  // Eight characters draw the frame clockwise from the top left corner; a ninth, as in the second
  // call, fills the inside.
  con.box(5, 10, 7, 14, cp("╔═╗║╝═╚║"));
  EXPECT_EQ(screenToUtf8(con.cells().rowText(5).substr(10, 5)), "╔═══╗");
  EXPECT_EQ(screenToUtf8(con.cells().rowText(6).substr(10, 5)), "║   ║");
  EXPECT_EQ(screenToUtf8(con.cells().rowText(7).substr(10, 5)), "╚═══╝");
  con.box(5, 10, 7, 14, cp("┌─┐│┘─└│*"));
  EXPECT_EQ(con.cells().rowText(6).substr(10, 5), cp("│***│"));
}

TEST(Console, SaveAndRestoreTheWholeScreen) {
  Settings settings;
  Console con(settings);
  con.writeAt(0, 0, "before");
  auto saved = con.save();
  con.clear();
  con.writeAt(0, 0, "after!", 0x4E);
  con.restore(saved);
  EXPECT_EQ(con.cells().rowText(0).substr(0, 6), "before");
  EXPECT_EQ(con.cells().attr(0, 0), 0x07);
}

TEST(Console, PrintingPastTheLastRowScrolls) {
  Settings settings;
  Console con(settings);
  con.clear();
  for (int i = 0; i < 30; ++i) con.printLine({Value("line " + std::to_string(i))});
  EXPECT_EQ(con.cells().rowText(24).substr(0, 7), "line 29");
  EXPECT_EQ(con.cells().rowText(0).substr(0, 7), "line 5 ");
  con.print({Value("a"), Value::fixed(7, 3), Value(true)});
  EXPECT_EQ(con.cells().rowText(24).substr(0, 15), "line 29a   7 .T");
}

}  // namespace
}  // namespace quern
