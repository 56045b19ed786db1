// The long-text editor: keys over texts of several lines, word wrap at the line
// length, sideways scrolling, Ctrl-W saving and Esc abandoning.
#include "platform/ui/text_editor.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "tests/support/watched_keys.h"

namespace quern::test {
namespace {

// Drives the editor with scripted key lists and checks the text it returns, the screen at each
// wait for a key and the cursor. The parameterised cases look at the text alone; the later tests
// use the snapshots in keys.seen, where entry 0 is the screen before the first key acts and entry
// n the screen after n keys. The keys have to be queued before the editor starts, and a list has
// to end in a key that leaves it, Ctrl-End or Esc.
struct EditCase {
  const char* name;
  const char* text;
  const char* keys;
  const char* result;
  long lineLength = 128;
};

// GoogleTest finds this by its name and prints the case's name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

struct TextEditor : HeadlessScreen, testing::WithParamInterface<EditCase> {
  std::string edit(const char* text, const char* keyList, long lineLength = 128, int bottom = 6, int right = 30) {
    keys.type(keyList);
    // The result goes back to UTF-8 so that it compares with the literals of the cases, Cyrillic
    // ones included.
    return toUtf8(editText(entryServices(), cp(text), 2, 5, bottom, right, lineLength));
  }
};

// In DownKeepsTheColumnWhereItCan the cursor goes from column 4 to the end of "xy", column 2.
// Typing Z moves it to 3, so the next Down lands on the "o" of "lmnopq" and W replaces it.
TEST_P(TextEditor, GivesTheText) {
  const EditCase& c = GetParam();
  EXPECT_EQ(edit(c.text, c.keys, c.lineLength), c.result);
  // A key left over would mean that the editor ended before the script did.
  EXPECT_EQ(keys.left(), 0u);
}

std::string caseName(const testing::TestParamInfo<EditCase>& info) { return info.param.name; }

// Ctrl-End is Ctrl-W, the key that saves.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextEditor,
    testing::Values(EditCase{"TypingOverwrites", "abc", "\"XY\",Ctrl-End", "XYc"},
                    EditCase{"TypingAtTheEndAppends", "abc", "End,\"d\",Ctrl-End", "abcd"},
                    EditCase{"InsertModeInserts", "abc", "Right,Ins,\"XY\",Ctrl-End", "aXYbc"},
                    EditCase{"CyrillicTyped", "", "\"жук Ё\",Ctrl-End", "жук Ё"},
                    EditCase{"EnterSplitsTheLine", "abcdef", "Right,Right,Right,Enter,Ctrl-End", "abc\r\ndef"},
                    EditCase{"EnterAtTheEndAddsALine", "ab", "End,Enter,\"c\",Ctrl-End", "ab\r\nc"},
                    EditCase{"BackspaceDeletesLeft", "abc", "End,Backspace,Ctrl-End", "ab"},
                    EditCase{"BackspaceAtALineStartJoins", "abc\r\ndef", "Down,Backspace,Ctrl-End", "abcdef"},
                    EditCase{"DelDeletesUnder", "abc", "Del,Ctrl-End", "bc"},
                    EditCase{"DelAtALineEndJoins", "abc\r\ndef", "End,Del,Ctrl-End", "abcdef"},
                    EditCase{"CtrlYDeletesTheLine", "one\r\ntwo\r\nthree", "Down,\x19,Ctrl-End", "one\r\nthree"},
                    EditCase{"LeftAtALineStartGoesUp", "ab\r\ncd", "Down,Left,\"X\",Ctrl-End", "abX\r\ncd"},
                    EditCase{"RightAtALineEndGoesDown", "ab\r\ncd", "End,Right,\"X\",Ctrl-End", "ab\r\nXd"},
                    EditCase{"DownKeepsTheColumnWhereItCan", "abcdef\r\nxy\r\nlmnopq",
                             "Right,Right,Right,Right,Down,\"Z\",Down,\"W\",Ctrl-End", "abcdef\r\nxyZ\r\nlmnWpq"},
                    EditCase{"UpOnTheFirstLineStays", "ab\r\ncd", "Up,\"X\",Ctrl-End", "Xb\r\ncd"},
                    EditCase{"PgDnMovesAWindowDown", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", "PgDn,\"X\",Ctrl-End",
                             "1\r\n2\r\n3\r\n4\r\n5\r\nX\r\n7\r\n8"},
                    EditCase{"PgUpMovesAWindowUp", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8",
                             "Ctrl-PgDn,PgUp,\"X\",Ctrl-End", "1\r\n2\r\n3X\r\n4\r\n5\r\n6\r\n7\r\n8"},
                    EditCase{"CtrlPgUpGoesToTheStart", "ab\r\ncd", "Down,End,Ctrl-PgUp,\"X\",Ctrl-End", "Xb\r\ncd"},
                    EditCase{"DownFollowsTheWrappedLines", "aaa bbb ccc", "Down,\"X\",Ctrl-End", "aaa bbb Xcc", 8},
                    EditCase{"HomeAndEndOfAWrappedLine", "aaa bbb ccc", "Down,End,\"X\",Home,\"Y\",Ctrl-End",
                             "aaa bbb YccX", 8},
                    EditCase{"AWordLongerThanTheLineIsCut", "abcdefghij", "Down,\"X\",Ctrl-End", "abcdXfghij", 4},
                    EditCase{"SavedUntouchedKeepsItsOwnBreaks", "a\nb\rc", "Down,Ctrl-End", "a\nb\rc"},
                    EditCase{"SavedEditedBreaksAreCrLf", "a\nb", "\"X\",Ctrl-End", "X\r\nb"},
                    EditCase{"EscAbandons", "abc", "\"XYZ\",Enter,Esc", "abc"}),
    caseName);

TEST_F(TextEditor, WrapsAtTheLineLengthAndScrollsSideways) {
  edit("aaa bbb ccc", "Ctrl-End", 8);
  EXPECT_EQ(cellsAt(keys.seen[0].cells, 2, 5, 10), "aaa bbb   ");
  EXPECT_EQ(cellsAt(keys.seen[0].cells, 3, 5, 10), "ccc       ");
  // 23 is the code of Ctrl-W, which is what Ctrl-End arrives as.
  EXPECT_EQ(keyboard().last(), 23);

  // The indexes below count from the second edit's first wait, so the screen and the recorded
  // waits start over.
  SetUp();
  // A line of 40 in a window 10 wide: End shows its last part, the cursor behind it.
  edit("0123456789abcdefghijklmnopqrstuvwxyzABCD", "End,Home,Esc", 128, 6, 14);
  // After End the cursor stands at column 40, one past the last character. Ten columns ending
  // there are 31 to 40, from "v" to the blank, and put the cursor on screen column 14.
  EXPECT_EQ(cellsAt(keys.seen[1].cells, 2, 5, 10), "vwxyzABCD ");
  EXPECT_EQ(keys.seen[1].col, 14);
  EXPECT_EQ(cellsAt(keys.seen[2].cells, 2, 5, 10), "0123456789");
  EXPECT_EQ(keys.seen[2].col, 5);
  EXPECT_EQ(keyboard().last(), key::kEsc);
}

TEST_F(TextEditor, ShowsNoMoreLinesThanTheWindowAndFollowsTheCursor) {
  // A mark just under the window's last row, to show whether a line is drawn there.
  console().cells().put(7, 5, '#', 0x07);
  edit("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", "Ctrl-PgDn,Esc", 128, 6, 30);
  EXPECT_EQ(cellsAt(keys.seen[0].cells, 2, 5, 1) + cellsAt(keys.seen[0].cells, 6, 5, 1), "15");
  EXPECT_EQ(cellsAt(keys.seen[1].cells, 2, 5, 1) + cellsAt(keys.seen[1].cells, 6, 5, 1), "37");
  EXPECT_EQ(keys.seen[1].row, 6);
  EXPECT_EQ(cellsAt(7, 5, 1), "#") << "nothing below the window";
}

TEST_F(TextEditor, ARectangleBeyondTheScreenIsClippedToIt) {
  keys.type("End,\"X\",Ctrl-End");
  // Only rows 23 and 24 and columns 77 to 79 are on the screen. The right edge is the largest int,
  // so adding one to it would overflow.
  EXPECT_EQ(toUtf8(editText(entryServices(), cp("abc"), 23, 77, 2'147'483'000, 2'147'483'647, 2'000'000'000)), "abcX");
  // With three columns to show and the cursor at column 3 of "abc", the view moves one column on.
  EXPECT_EQ(cellsAt(keys.seen[1].cells, 23, 77, 3), "bc ");
  EXPECT_EQ(keys.seen[1].row, 23);
  EXPECT_EQ(keys.seen[1].col, 79) << "the view scrolled sideways within the screen's last columns";

  SetUp();
  const CellBuffer before = console().cells();
  keys.type("Ins,\"Y\",Ctrl-End");
  // This rectangle lies above the screen and to its right. The keys still edit the text though
  // nothing of it can be seen.
  EXPECT_EQ(
      toUtf8(editText(entryServices(), cp("abc"), -2'147'483'647, 2'000'000'000, -2'000'000'000, 2'147'483'647, 128)),
      "Yabc");
  EXPECT_TRUE(keys.seen[0].cells == before) << "wholly off the screen: nothing shown";
}

TEST_F(TextEditor, InsertModeShowsABlockCursor) {
  edit("ab", "Ins,Ins,Esc");
  // Ins is a switch, so the second press brings the line cursor back.
  EXPECT_EQ(keys.seen[0].shape, Console::CursorShape::Line);
  EXPECT_EQ(keys.seen[1].shape, Console::CursorShape::Block);
  EXPECT_EQ(keys.seen[2].shape, Console::CursorShape::Line);
}

}  // namespace
}  // namespace quern::test
