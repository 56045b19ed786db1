// Warnings, the message line, the not-found box, memo texts and the signals,
// on the headless console with scripted keys and a recording speaker.
#include <gtest/gtest.h>

#include <functional>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"
#include "platform/script/expr.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"
#include "screen/screen.h"
#include "tests/support/runtime.h"
#include "tests/support/screen_model.h"

namespace quern {
namespace {

using test::ExpectedScreen;
using test::expectScreen;
using test::repeat;
using test::WatchingKeys;

// Checks what the message routines draw, sound and return, and that the caller gets its screen and
// colours back where a box closes. The fixture fills the console with dots in a colour the
// routines are not given here, so a cell written by mistake stands out. Scripted keys keep a copy
// of the screen at each wait, which is how a box can be examined after it has gone. Tests with
// several cases mostly call SetUp again for each one.
constexpr uint8_t kBackground = 0x2E;

struct Messages : test::WithRuntime {
  // Each call starts over with a fresh runtime.
  void SetUp() override {
    renew();
    console().cells().fill('.', kBackground);
    // Has to come after renew, because the recorder is attached to the speaker of the new runtime.
    speaker().setBackend(&tones);
    // The recorder belongs to the fixture and outlives a renewed runtime, so it still holds the
    // tones of the case before.
    tones.clear();
  }
  void type(std::vector<int> codes) {
    // The keyboard gets a plain pointer, so the fixture keeps the source alive while the routine
    // under test reads from it.
    keys = std::make_unique<WatchingKeys>(std::move(codes));
    keyboard().setSource(keys.get());
  }
  std::unique_ptr<WatchingKeys> keys;
  RecordingSpeaker tones;
};

// The box of a message of 9 and 6 characters with the answers Yes and No.
ExpectedScreen yesNoBox(uint8_t yes, uint8_t no) {
  ExpectedScreen e('.', kBackground);
  // The whole box gets its colour first; the answers are recoloured further down and would lose
  // that if the order were turned round.
  e.attrs(10, 32, 15, 47, 0x4F);
  e.text(10, 32, " ┌" + repeat("─", 12) + "╖ ");
  for (int r = 11; r <= 14; ++r) e.text(r, 32, " │" + repeat(" ", 12) + "║ ");
  e.text(15, 32, " ╘" + repeat("═", 12) + "╝ ");
  // The shadow changes colours and no characters: the dots below it stay. It is two columns wide
  // on the right and one row high at the bottom, set in from the box's top and left.
  e.attrs(11, 48, 16, 49, 0x07).attrs(16, 34, 16, 49, 0x07);
  // The box is as wide as its longest line, 9 characters. "Saving" leaves 3 spare columns, of
  // which 1 goes to the left and 2 to the right.
  e.text(11, 36, "Attention").text(12, 36, " Saving  ");
  e.text(14, 36, "Yes").attrs(14, 36, 14, 38, yes);
  e.text(14, 40, "No").attrs(14, 40, 14, 41, no);
  return e;
}

TEST_F(Messages, WarningWithAnswersOffersThemAndRestoresTheScreen) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int result;
  } cases[] = {
      {"Enter", {key::kEnter}, 1},
      {"Left then Enter", {key::kLeft, key::kEnter}, 2},
      {"Esc", {key::kEsc}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Without a colour argument the box takes these: W+/R, 0x4F, for the box and N/W, 0x70, for
    // the bar on the chosen answer.
    console().setColour("W+/R,N/W");
    const CellBuffer before = console().cells();
    const std::string colours = console().colourText();
    type(c.keys);
    EXPECT_EQ(WARNING("Attention;Saving", {"Yes", "No"}), c.result);
    // Stops the test here if no key was waited for, since the next line reads the first snapshot.
    ASSERT_GE(keys->seen.size(), 1u);
    expectScreen(keys->seen[0], yesNoBox(0x70, 0x4F));
    // The second snapshot is taken after Left, which has gone round from the first answer to the
    // last, so the two colours have changed places.
    if (c.keys.size() == 2) expectScreen(keys->seen[1], yesNoBox(0x4F, 0x70));
    EXPECT_EQ(console().cells(), before);
    EXPECT_EQ(console().colourText(), colours);
  }
}

TEST_F(Messages, WarningWithoutAnswersLeavesItsBoxAndReturnsAtOnce) {
  console().setColour("W+/B,N/W");
  type({});
  EXPECT_EQ(WARNING("Done", {}, std::string("GR+/R,W+/N")), 0);
  EXPECT_EQ(keys->seen.size(), 0u) << "no key is read";
  // The box stays on the screen, yet the caller's colour is back. Pairs that were not set read
  // back as N, N and N/W.
  EXPECT_EQ(console().colourText(), "W+/B,N/W,N,N,N/W");
  // Width 4, height 1: Y = 12, X = 37; the box in the colour given.
  EXPECT_EQ(console().cells().rowUtf8(12), repeat(".", 34) + " ┌" + repeat("─", 7) + "╖ " + repeat(".", 35));
  EXPECT_EQ(console().cells().rowUtf8(13), repeat(".", 34) + " │  Done ║ " + repeat(".", 35));
  // GR+/R is 0x4E, the colour passed to the call and not the current one.
  EXPECT_EQ(console().cells().attr(13, 38), 0x4E);
}

TEST_F(Messages, WarningPlacedAtTheGivenTopAndLeft) {
  type({});
  WARNING("abc", {}, std::nullopt, 3, 5);
  // The frame stands at columns left - 2 and left + width + 2.
  EXPECT_EQ(console().cells().rowUtf8(3), ".. ┌" + repeat("─", 6) + "╖ " + repeat(".", 68));
  EXPECT_EQ(console().cells().rowUtf8(4), ".. │  abc ║ " + repeat(".", 68));
  SetUp();
  WARNING("abc", {}, std::nullopt, 3, 5, std::string("X"));  // the alternative window
  // The frame's corner is at column 5 - 2 = 3; 0xCE is the double cross of code page 866.
  EXPECT_EQ(console().cells().ch(3, 3), '\xCE');
}

TEST_F(Messages, WarningPastTheRightEdgeIsClippedAndNothingWraps) {
  console().setColour("W+/R,N/W");
  const CellBuffer before = console().cells();
  type({key::kRight, key::kEnter});
  // Width 7, so "Yes" stands at columns 76 to 78 and "No" at 80 and 81, off the screen.
  EXPECT_EQ(WARNING("abcdef", {"Yes", "No"}, std::nullopt, 5, 76), 2);
  const CellBuffer& shown = keys->seen[0];
  // Columns 73 to 79 are the last seven of the row: the blank edge, the corner and five of the
  // frame's dashes.
  EXPECT_EQ(shown.rowText(5).substr(73), std::string(" \xDA") + std::string(5, '\xC4'));
  EXPECT_EQ(shown.rowText(6).substr(73), " \xB3  abc");
  EXPECT_EQ(shown.rowText(8).substr(76), "Yes ");
  // A cell written past column 79 would turn up at the start of the next row, so the first ten
  // columns of the rows below the answers must still be dots.
  for (int r = 9; r < 25; ++r) EXPECT_EQ(shown.rowText(r).substr(0, 10), std::string(10, '.')) << "row " << r;
  EXPECT_EQ(keys->seen[1].rowText(9).substr(0, 10), std::string(10, '.')) << "the bar on the unseen answer";
  EXPECT_EQ(console().cells(), before);
}

// A semicolon ends a line rather than parting two. So "one;" has one line, ";" has one empty line,
// and a last piece without a semicolon counts when it is not empty.
TEST_F(Messages, WarningLinesAreCutAtSemicolons) {
  struct Case {
    const char* message;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one;two", {"one", "two"}},
      {"one;", {"one"}},
      {"one;;two", {"one", "", "two"}},
      {";", {""}},
      {";one", {"", "one"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(warningLines(c.message), c.lines);
  }
}

TEST_F(Messages, MsglineCentresOnTheMessageRowInItsColour) {
  struct Case {
    std::optional<size_t> length;
    // The column is half of what the message leaves of 80, rounded down, less one, and at least 0.
    // A length of 21 leaves 59, so 29 - 1 = 28; a length of 79 would give -1 and starts at 0.
    int column;
  } cases[] = {{20, 29}, {21, 28}, {1, 38}, {0, 39}, {79, 0}, {80, 0}, {85, 0}, {std::nullopt, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length ? std::to_string(*c.length) : "NIL");
    SetUp();
    memvars().declarePublic("ROWMSG", Value::fixed(24));
    memvars().declarePublic("MSGCOLOR", Value("W+/B"));
    console().setColour("GR/N");
    std::optional<std::string> msg;
    if (c.length) {
      msg = std::string();
      // Running letters make a shift by one column or a cut at the wrong end visible, which a row
      // of equal characters would not.
      for (size_t i = 0; i < *c.length; ++i) msg->push_back(static_cast<char>('a' + i % 26));
    }
    MSGLINE(msg);
    // The rest of the row is expected blank, and for NIL the whole row. A message of 85 characters
    // keeps its first 80.
    std::string expected(80, ' ');
    if (msg)
      expected.replace(static_cast<size_t>(c.column), std::min<size_t>(msg->size(), 80 - c.column), *msg, 0,
                       std::min<size_t>(msg->size(), 80 - c.column));
    EXPECT_EQ(console().cells().rowText(24), expected);
    // The message colour W+/B, 0x1F, covers the full row and not just the text.
    EXPECT_EQ(console().cells().rowAttrsHex(24), repeat("1F", 80));
    EXPECT_EQ(console().cells().rowText(23), std::string(80, '.')) << "nothing wraps onto another row";
    EXPECT_EQ(console().colourText(), "GR/N,N/W,N,N,N/W");
  }
}

TEST_F(Messages, MsglineOnAnotherRowAndWithoutItsPublics) {
  memvars().declarePublic("ROWMSG", Value::fixed(3));
  memvars().declarePublic("MSGCOLOR", Value("GR+/R"));
  MSGLINE(std::string("abc"));
  // For three characters the rule gives 38 - 1 = 37 blanks in front.
  EXPECT_EQ(console().cells().rowText(3), std::string(37, ' ') + "abc" + std::string(40, ' '));
  EXPECT_EQ(console().cells().attr(3, 0), 0x4E);
  EXPECT_EQ(console().cells().rowText(24), std::string(80, '.'));
  // A row off the screen writes nothing.
  memvars().assign("ROWMSG", Value::fixed(30));
  const CellBuffer before = console().cells();
  MSGLINE(std::string("abc"));
  EXPECT_EQ(console().cells(), before);
}

// Without ROWMSG, "Завершить" writes the message and MSGLINE as the active
// routine, whether a C++ program calls it or a script calls it by name (one
// frame then, not two).
TEST_F(Messages, MsglineWithoutItsPublicsIsNamedInTheCallChain) {
  // Answers the error box with Quit, which leaves the routine as a ProgramExit that the test can
  // catch.
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  RoutineTable table;
  registerScreenRoutines(table);
  const std::vector<std::pair<const char*, std::function<void()>>> calls{
      {"from C++", [] { MSGLINE(std::string("abc")); }},
      {"by name", [&table] { evaluate("MSGLINE(\"abc\")", table, memvars()); }},
  };
  for (const auto& [how, call] : calls) {
    SCOPED_TRACE(how);
    testing::internal::CaptureStderr();
    EXPECT_THROW(call(), ProgramExit);
    const std::string out = testing::internal::GetCapturedStderr();
    // The frame has to follow the error's own line directly, so both are looked for as one string.
    const std::string chain = "Переменная не существует: ROWMSG\nВызов из MSGLINE(";
    EXPECT_NE(out.find(chain), std::string::npos) << out;
    // Searches on from the end of that string: a second frame anywhere after it means that the
    // call was entered twice.
    EXPECT_EQ(out.find("Вызов из", out.find(chain) + chain.size()), std::string::npos) << "one frame: " << out;
    // No SetUp runs between the two ways of calling, so a frame left behind by the first would
    // also show up in the second's output.
    EXPECT_TRUE(errorHandling().callStack().empty());
  }
}

TEST_F(Messages, NotfoundShowsItsBoxSoundsAndWaitsForAKey) {
  const std::string name = "REPORT.TXT";
  // An "E" in front, in either case, asks for English. NIL, blanks and other words give Russian.
  struct Case {
    std::optional<std::string> lang;
    bool english;
  } cases[] = {{"eng", true},         {"E", true}, {"English", true}, {"Rus", false},
               {std::nullopt, false}, {"", false}, {"  ", false},     {"x", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang ? "\"" + *c.lang + "\"" : "NIL");
    SetUp();
    console().setColour("W/B");
    const CellBuffer before = console().cells();
    type({'x'});
    NOTFOUND(name, c.lang);
    // Exactly one key is waited for, and its snapshot is the box as the person sees it.
    ASSERT_EQ(keys->seen.size(), 1u);
    const CellBuffer& shown = keys->seen[0];
    EXPECT_EQ(shown.rowUtf8(10), repeat(".", 23) + " ┌" + repeat("─", 33) + "╖ " + repeat(".", 20));
    const std::string lines[3][2] = {
        {"File REPORT.TXT not found!", "Файл REPORT.TXT не найден!"},
        {"    Can't continue.", "    Работа невозможна."},
        {"      Press any key...", "      Hажмите любую клавишу..."},
    };
    const int rows[3] = {11, 12, 14};
    for (int i = 0; i < 3; ++i) {
      std::string expected = lines[i][c.english ? 0 : 1];
      // The length is taken in code page 866, where a Cyrillic letter is one cell; the UTF-8
      // literal has two bytes for it and would cut too much.
      std::string row = toUtf8(shown.rowText(rows[i]).substr(27, toCp866(expected).size()));
      EXPECT_EQ(row, expected);
      EXPECT_EQ(shown.attr(rows[i], 27), 0x4E);
    }
    if (!c.english) {
      // The six blanks put the word at column 27 + 6 = 33. A Cyrillic letter there looks the same
      // but has another code.
      EXPECT_EQ(shown.ch(14, 33), 'H') << "the Latin H";
    }
    EXPECT_EQ(tones.tones(), (std::vector<Tone>{{200, 1}, {500, 1}}));
    // The box is gone and the colour W/B is back, though the box had its own, 0x4E.
    EXPECT_EQ(console().cells(), before);
    EXPECT_EQ(console().colourText(), "W/B,N/W,N,N,N/W");
  }
}

TEST_F(Messages, NotfoundNameIsNeitherTrimmedNorCut) {
  type({'x'});
  NOTFOUND(" 0123456789ABCDE", std::string("E"));  // 16 characters reach the right frame edge
  const CellBuffer& shown = keys->seen[0];
  // The text begins at column 27. "File " takes 5 columns, the name 16 and " not found!" 11, 32 in
  // all, so the exclamation mark falls on column 58 where the frame stood.
  EXPECT_EQ(shown.rowText(11).substr(27, 33), "File  0123456789ABCDE not found! ") << "over the frame at 58";
}

TEST_F(Messages, MemosayWrapsIntoTheRectangleAndClearsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // rows 3 to 7, columns 10 to 17
    // The cursor is expected at the left edge on the row after the last line, so two lines from
    // row 3 give row 5. With -1 the cursor is not checked.
    int cursorRow;
  } cases[] = {
      {"two short lines", "ab\r\ncd", {"ab      ", "cd      ", "        ", "        ", "        "}, 5},
      {"word wrap", "one two three four", {"one two ", "three   ", "four    ", "        ", "        "}, 6},
      {"tabs of three", "a\tb\tc", {"a  b  c ", "        ", "        ", "        ", "        "}, 4},
      {"more lines than rows", "1\n2\n3\n4\n5\n6\n7", {"1       ", "2       ", "3       ", "4       ", "5       "}, -1},
      {"empty text", "", {"        ", "        ", "        ", "        ", "        "}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console().setColour("W+/B");
    MEMOSAY(c.text, 3, 10, 7, 17);
    ExpectedScreen e('.', kBackground);
    for (int i = 0; i < 5; ++i) e.text(3 + i, 10, c.rows[static_cast<size_t>(i)]);
    // All 5 rows of 8 columns take the current colour W+/B, the rows without text too.
    e.attrs(3, 10, 7, 17, 0x1F);
    expectScreen(console().cells(), e);
    if (c.cursorRow >= 0) {
      EXPECT_EQ(console().row(), c.cursorRow);
      EXPECT_EQ(console().col(), 10);
    }
  }
}

TEST_F(Messages, MemosayPastTheRightEdgeIsClipped) {
  // Lines wrap at the rectangle's own width of 10 and not at the 5 columns on the screen: the text
  // stays one line, its second half is cut off, and row 1 is only cleared.
  MEMOSAY("abcdefghij", 0, 75, 1, 84);
  EXPECT_EQ(console().cells().rowText(0).substr(70), ".....abcde");
  EXPECT_EQ(console().cells().rowText(1).substr(70), ".....     ");
  EXPECT_EQ(console().cells().rowText(2), std::string(80, '.'));
}

// The kind is matched by how it begins, ignoring case: "waiting" sounds as "wait" does. A leading
// blank is not skipped, and "bad" is too short for either of its longer kinds, so both get the
// default pair of tones.
TEST_F(Messages, SignalsAreRecordedToneByTone) {
  struct Case {
    const char* kind;  // nullptr: BEEP
    std::vector<Tone> tones;
  } cases[] = {
      {"BADENTER", {{100, 1}, {500, 1}, {100, 1}}},
      {"badenter now", {{100, 1}, {500, 1}, {100, 1}}},
      {"wait", {{500, 1}}},
      {"waiting", {{500, 1}}},
      {"BADKEY", {{100, 1}, {100, 1}}},
      {"badkeys", {{100, 1}, {100, 1}}},
      {"bad", {{300, 1}, {500, 1}}},
      {"", {{300, 1}, {500, 1}}},
      {" WAIT", {{300, 1}, {500, 1}}},
      {nullptr, {{300, 1}, {499, 1}, {300, 1}, {499, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind ? c.kind : "BEEP");
    // The cases share one runtime, so the tones recorded for the last one are dropped here.
    tones.clear();
    if (c.kind)
      ALARM(c.kind);
    else
      BEEP();
    EXPECT_EQ(tones.tones(), c.tones);
  }
}

// A key source whose wait meets an argument error, as a key handler's mistake
// would while a box waits for its answer.
class FailingKeys : public KeySource {
 public:
  KeyPress wait() override { argumentError(op::kInkey); }
  // Both ways of reading a key end in the same error, and pending says yes so that a caller which
  // polls first goes on to read.
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return true; }
};

// The error unwinds through the box: the caller gets its screen and colour
// back all the same.
TEST_F(Messages, AnErrorWhileABoxWaitsGivesTheCallerItsScreenAndColourBack) {
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  const std::vector<std::pair<const char*, std::function<void()>>> boxes{
      {"WARNING",
       [] {
         // The box colour differs from the GR+/B set below, so a colour that was not put back
         // would be noticed.
         WARNING("Attention;Saving", {"Yes", "No"}, std::string("W+/R"));
       }},
      {"NOTFOUND", [] { NOTFOUND("DATA.DBF", std::nullopt); }},
  };
  for (const auto& [name, box] : boxes) {
    SCOPED_TRACE(name);
    FailingKeys failing;
    keyboard().setSource(&failing);
    console().setColour("GR+/B");
    const std::string colour = console().colourText();
    const CellBuffer before = console().cells();
    // The error leaves through the box as an exception, so the box has no return path on which to
    // restore anything.
    EXPECT_THROW(box(), ProgramExit);
    EXPECT_TRUE(console().cells() == before) << "the box is gone";
    EXPECT_EQ(console().colourText(), colour);
    // The source lives for one turn of the loop, so the keyboard must let go of it before it is
    // destroyed.
    keyboard().setSource(nullptr);
  }
}

}  // namespace
}  // namespace quern
