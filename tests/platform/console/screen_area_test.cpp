// Writes and rectangle saves that reach past the screen's edges, and the key
// wait with a time limit.
#include "platform/console/screen_area.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "platform/console/console_routines.h"
#include "platform/console/keyboard.h"

namespace quern {
namespace {

// Each test starts on a screen full of dots in attribute 0x2E, so a cell that was written by
// mistake shows up by its character or its colour.
struct ScreenArea : testing::Test {
  void SetUp() override {
    con.cells().fill('.', 0x2E);
    // As an attribute this pair is 0x1F, which differs from the 0x2E of the fill, so the default
    // colour checked at the end can only come from the write itself.
    con.setColour("W+/B");
  }
  // Must stay declared before the console, because members are built in order of declaration and
  // the console is built from it.
  Settings settings;
  Console con{settings};
};

TEST_F(ScreenArea, WritesKeepTheCellsOnTheScreenAndNeverWrap) {
  struct Case {
    const char* name;
    int row, col;
    std::string text;
    // Both strings are compared with row 0: row0 with columns 0 to 9, row1 with columns 70 to 79.
    // Row 1 of the screen is checked whole against dots.
    std::string row0, row1;  // the first ten and the last ten cells of rows 0 and 1
    // The cursor lands where the uncut text would have ended, then is held to the screen: -2 + 5
    // gives 3, -10 + 3 gives 0, and 77 + 6 gives 80, one past the last column. Rows -1 and 25
    // become 0 and 24.
    int cursorRow, cursorCol;
  } cases[] = {
      {"inside", 0, 2, "abc", "..abc.....", "..........", 0, 5},
      {"past the left edge", 0, -2, "abcde", "cde.......", "..........", 0, 3},
      {"past the right edge", 0, 77, "abcdef", "..........", ".......abc", 0, 80},
      {"wholly left", 0, -10, "abc", "..........", "..........", 0, 0},
      {"above the screen", -1, 2, "abc", "..........", "..........", 0, 5},
      {"below the screen", 25, 2, "abc", "..........", "..........", 24, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture object, so the dots are put back by hand before each write.
    SetUp();
    writeClipped(con, c.row, c.col, c.text);
    const std::string r0 = con.cells().rowText(0), r1 = con.cells().rowText(1);
    EXPECT_EQ(r0.substr(0, 10), c.row0);
    EXPECT_EQ(r0.substr(70), c.row1);
    EXPECT_EQ(r1, std::string(80, '.')) << "nothing wraps onto the next row";
    EXPECT_EQ(con.row(), c.cursorRow);
    EXPECT_EQ(con.col(), c.cursorCol);
  }
  writeClipped(con, 3, 0, "x", 0x4E);
  EXPECT_EQ(con.cells().attr(3, 0), 0x4E);
  writeClipped(con, 4, 0, "y");
  EXPECT_EQ(con.cells().attr(4, 0), 0x1F) << "the standard pair by default";
}

TEST_F(ScreenArea, SavedRectanglesComeBackExactlyAndOnlyThere) {
  // Every row gets its own letter, from A in row 0 to Y in row 24, so a row restored at the wrong
  // height is noticed.
  for (int r = 0; r < 25; ++r) con.writeAt(r, 0, std::string(80, static_cast<char>('A' + r)));
  const CellBuffer original = con.cells();
  struct Case {
    const char* name;
    // All four bounds are inclusive: 2, 3, 5, 10 covers 4 rows of 8 cells. The reversed case holds
    // no cell at all, so restoring it must change nothing.
    int top, left, bottom, right;
  } cases[] = {{"inside", 2, 3, 5, 10}, {"past every edge", -3, -5, 30, 90}, {"reversed", 5, 5, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SavedArea saved = saveArea(con, c.top, c.left, c.bottom, c.right);
    con.cells().fill(' ', 0x07);
    restoreArea(con, saved);
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) {
        bool inside = r >= c.top && r <= c.bottom && col >= c.left && col <= c.right;
        ASSERT_EQ(con.cells().ch(r, col), inside ? original.ch(r, col) : ' ') << r << "," << col;
        ASSERT_EQ(con.cells().attr(r, col), inside ? original.attr(r, col) : 0x07) << r << "," << col;
      }
    // Brings the letters back, since the next case would otherwise save the blanks left by this
    // one.
    con.restore(Console::Saved{original});
  }
}

// Answers a look with nothing `idle` times, then with the key.
struct SlowPerson : KeySource {
  explicit SlowPerson(int idleLooks) : idle(idleLooks) {}
  // Gives a key at once, so a limited wait that blocked here would return 'k' where the test
  // expects 0.
  KeyPress wait() override { return keyPressOf('k'); }
  std::optional<KeyPress> look() override {
    ++looks;
    // Counts down after the comparison: with idle 1 the first look finds nothing and the second
    // gives the key.
    if (idle-- > 0) return std::nullopt;
    return keyPressOf('k');
  }
  bool pending() override { return false; }
  int idle;
  int looks = 0;
};

TEST(KeyWaitWithALimit, TakesAKeyThatComesInTimeAndOtherwiseNone) {
  Keyboard kb;
  SlowPerson late(1);  // the key comes during the wait
  kb.setSource(&late);
  EXPECT_EQ(kb.waitFor(5), 'k');
  EXPECT_EQ(kb.last(), 'k');
  SlowPerson never(1000);
  kb.setSource(&never);
  EXPECT_EQ(kb.waitFor(5), 0);
  EXPECT_EQ(never.looks, 2) << "one look before the pause and one after, no spinning";
  // A wait that ran out leaves the last key as it was.
  EXPECT_EQ(kb.last(), 'k');
  kb.push('t');
  EXPECT_EQ(kb.waitFor(5), 't') << "the type-ahead first";
  ScriptedKeys person({keyPressOf('s')});
  kb.setSource(&person);
  EXPECT_EQ(kb.waitFor(1000), 's');
}

TEST(KeyWaitWithALimit, InkeyWithSecondsIsThatWait) {
  Keyboard kb;
  SlowPerson late(3);  // three looks with nothing, 20 ms apart
  kb.setSource(&late);
  EXPECT_EQ(INKEY(kb, 5.0), 'k');
  EXPECT_EQ(late.looks, 4) << "the key taken when it came";
  SlowPerson never(1'000'000);
  kb.setSource(&never);
  const auto start = std::chrono::steady_clock::now();
  // The limit is in seconds here, so 0.05 is the 50 ms measured below. A million idle looks make
  // sure that no key ends the wait early.
  EXPECT_EQ(INKEY(kb, 0.05), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << "the whole wait";
  kb.push('t');
  EXPECT_EQ(INKEY(kb, 1e300), 't') << "the type-ahead first, and a century's wait is no overflow";
  ScriptedKeys person({keyPressOf('s')});
  kb.setSource(&person);
  // The key is ready, so even an endless limit returns at once.
  EXPECT_EQ(INKEY(kb, std::numeric_limits<double>::infinity()), 's');
}

}  // namespace
}  // namespace quern
