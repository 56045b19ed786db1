// The memo viewer: display lines of a text, scrolling by the person's keys, and
// the user routine asked about each key.
#include "platform/ui/memoview.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// Checks how a text is cut into display lines and how the viewer shows and scrolls them. The first
// test calls the line breaker directly; the others queue keys, run the viewer to its end over one
// ten-line text and then read the cells it left on the console. The window is smaller than the
// text both ways, so lines and columns can scroll. The last test also passes a user routine, whose
// return value decides what becomes of the key.
TEST(MemoDisplayLines, BreakAtLineEndsTabsAndBlanks) {
  struct Case {
    const char* title;
    std::string text;
    long length;
    std::vector<std::string> lines;
  };
  // The length is the widest a display line may be. In "abcdefghij k" at 4, two cuts of four
  // characters leave "ij k", which fits exactly with its blank and so stays whole.
  const Case cases[] = {
      {"CR LF, lone LF and lone CR end lines", "a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
      {"empty lines stay, a final line end adds none", "a\r\n\r\nb\r\n", 10, {"a", "", "b"}},
      {"the empty text has no lines", "", 10, {}},
      {"a tab moves to the next multiple of 4", "ab\tc\t\td", 20, {"ab  c       d"}},
      {"a long line breaks after its last blank that fits", "one two three four", 9, {"one two", "three", "four"}},
      {"blanks at the break are dropped", "abc    def", 5, {"abc", "def"}},
      {"a word longer than the line is cut", "abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
      {"a line of exactly the length is one line", "abcd", 4, {"abcd"}},
      {"no length, no lines", "abc", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(memoDisplayLines(c.text, c.length), c.lines);
  }
}

// One call of the user routine: its mode, line and column, and the key.
struct Call {
  int mode, line, col, key;
  // Lets a whole list of recorded calls be compared at once.
  friend bool operator==(const Call&, const Call&) = default;
};

class MemoViewer : public Headless {
 protected:
  // Ten lines "line 01 ........ end" of 20 characters, shown 3 rows by 10 columns at (5, 20).
  static std::string text() {
    std::string t;
    for (int i = 1; i <= 10; ++i)
      t += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ........ end\r\n";
    return t;
  }
  void view(const Value& routine = Value(), long lineLength = 20) {
    // Rows 5 to 7 and columns 20 to 29 are both inclusive, which gives the 3 by 10 window that
    // shown() reads back.
    viewMemo(console(), keyboard(), text(), 5, 20, 7, 29, lineLength, routine, routineTable());
  }
  std::vector<std::string> shown() const { return {cells(5, 20, 10), cells(6, 20, 10), cells(7, 20, 10)}; }
};

TEST_F(MemoViewer, ScrollsByLinesPagesColumnsAndToBothEnds) {
  struct Case {
    const char* title;
    std::vector<int> keys;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Esc at once shows the start", {}, {"line 01 ..", "line 02 ..", "line 03 .."}},
      {"Down", {key::kDown}, {"line 02 ..", "line 03 ..", "line 04 .."}},
      {"PgDn a page", {key::kPgDn}, {"line 04 ..", "line 05 ..", "line 06 .."}},
      {"PgDn stops at the last page",
       {key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn},
       {"line 08 ..", "line 09 ..", "line 10 .."}},
      {"End, then Up", {key::kEnd, key::kUp}, {"line 07 ..", "line 08 ..", "line 09 .."}},
      {"Up and PgUp at the start stay", {key::kUp, key::kPgUp}, {"line 01 ..", "line 02 ..", "line 03 .."}},
      {"PgUp back a page", {key::kEnd, key::kPgUp}, {"line 05 ..", "line 06 ..", "line 07 .."}},
      {"Right shows further columns", {key::kRight, key::kRight}, {"ne 01 ....", "ne 02 ....", "ne 03 ...."}},
      {"Right stops at the line length", std::vector<int>(15, key::kRight), {"...... end", "...... end", "...... end"}},
      {"Left back, Home to the start",
       {key::kDown, key::kRight, key::kRight, key::kLeft, key::kHome},
       {"line 01 ..", "line 02 ..", "line 03 .."}},
      {"keys the viewer does not know do nothing",
       {'x', key::kEnter, key::kDown},
       {"line 02 ..", "line 03 ..", "line 04 .."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The cases share one console, so what the last one drew has to go first.
    console().reset();
    type(c.keys);
    // Esc closes the viewer after the case's own keys; the empty queue checked below shows that it
    // did read that far.
    type({key::kEsc});
    view();
    EXPECT_EQ(shown(), c.rows);
    EXPECT_EQ(keysLeft(), 0u);
  }
}

TEST_F(MemoViewer, DrawsOnlyInsideInTheStandardPairWithTheCursorAtTheTopLeft) {
  console().setColour("GR+/B");
  type({key::kEsc});
  view();
  for (int r = 0; r < CellBuffer::kRows; ++r)
    for (int c = 0; c < CellBuffer::kCols; ++c) {
      const bool inside = r >= 5 && r <= 7 && c >= 20 && c <= 29;
      // GR+/B is 0x1E. The cells around the window must keep the 0x07 they had before.
      EXPECT_EQ(attr(r, c), inside ? 0x1E : 0x07) << r << "," << c;
    }
  EXPECT_EQ(console().row(), 5);
  EXPECT_EQ(console().col(), 20);
}

TEST_F(MemoViewer, AsksTheUserRoutineAboutEachKey) {
  std::vector<Call> calls;
  // Drops Down, leaves on F2, lets everything else through.
  Value routine = Value::makeBlock([&](std::vector<Value>& a) {
    // The arguments carry the mode, line and column but not the key, so the routine asks the
    // keyboard for the last one read.
    const int k = keyboard().last();
    calls.push_back({static_cast<int>(a[0].num()), static_cast<int>(a[1].num()), static_cast<int>(a[2].num()), k});
    if (k == key::kDown) return Value::fixed(kMemoIgnore);
    if (k == key::kF2) return Value::fixed(kMemoLeave);
    return Value::fixed(0);
  });
  type({key::kPgDn, key::kDown, key::kRight, 'q', key::kF2, key::kDown});
  view(routine);
  EXPECT_EQ(calls, (std::vector<Call>{{kMemoKnownKey, 1, 0, key::kPgDn},
                                      {kMemoKnownKey, 4, 0, key::kDown},
                                      {kMemoKnownKey, 4, 0, key::kRight},
                                      {kMemoOtherKey, 4, 1, 'q'},
                                      {kMemoOtherKey, 4, 1, key::kF2}}));
  EXPECT_EQ(shown(), (std::vector<std::string>{"ine 04 ...", "ine 05 ...", "ine 06 ..."}));
  EXPECT_EQ(keysLeft(), 1u) << "F2 left the viewer";
}

}  // namespace
}  // namespace quern::test
