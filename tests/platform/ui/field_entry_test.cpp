// The field entry: pictures, editing keys, leaving keys and the switches, over
// variables held by the test, with scripted keys on a headless screen.
#include "platform/ui/field_entry.h"

#include <gtest/gtest.h>

#include "platform/core/date.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/picture.h"
#include "tests/support/watched_keys.h"

namespace quern::test {
namespace {

// Fixture that runs the entry over a single value and keeps the key that ended it in exitKey. The
// value is a member because the field refers to it, and tests can look at it after the run.
struct FieldEntry : HeadlessScreen {
  // Edits one value at row 5, column 10 with the keys; returns what it holds then.
  Value edit(Value initial, const std::string& picture, const std::string& typed) {
    value = std::move(initial);
    // The whole script is queued before the entry starts, since readFields() returns only when a
    // key has ended it.
    keys.type(typed);
    exitKey = readFields(entryServices(), {field(value, picture)});
    return value;
  }
  // The callbacks refer to v itself, so v must outlive the field and keep its address; a vector
  // that holds such values must not grow afterwards.
  static EntryField field(Value& v, const std::string& picture, int row = 5, int col = 10) {
    EntryField f;
    f.row = row;
    f.col = col;
    f.read = [&v] { return v; };
    f.write = [&v](const Value& x) { v = x; };
    f.picture = picture;
    return f;
  }
  std::string text(Value initial, const std::string& picture, const std::string& typed) {
    Value v = edit(std::move(initial), picture, typed);
    // A value that changed its type gives a marker text, so the comparison fails with a readable
    // message.
    return v.isText() ? toUtf8(v.text()) : "(not a text)";
  }
  Value value;
  int exitKey = 0;
};

// The keys are a script: characters in double quotes, named keys, and commas between them. A
// control character such as \x19, which is Ctrl+Y, stands as it is.
struct TypedCase {
  const char* name;
  const char* initial;
  const char* picture;
  const char* keys;
  const char* result;
};

// Found by GoogleTest through the argument's type. Without it a failing case would be printed as
// the raw bytes of its pointers.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
std::string caseName(const testing::TestParamInfo<TypedCase>& info) { return info.param.name; }

struct TextEditing : FieldEntry, testing::WithParamInterface<TypedCase> {};

TEST_P(TextEditing, GivesTheText) {
  const TypedCase& c = GetParam();
  // The case is written in UTF-8, edited in CP866 and turned back by text() for the comparison.
  EXPECT_EQ(text(Value(cp(c.initial)), c.picture, c.keys), c.result);
}

// The text keeps its length, so a deletion leaves a blank at the end. Inserting works as long as
// blanks can be given up: "abc" with three of them takes X and Y, the full "abcdef" refuses X.
// Behind a full text End stands on the last character, which is why Z replaces the p. The fourth
// digit of "99-99" runs past the end, so that case needs no Enter. Going back from the 3 in
// "12-34", Backspace passes the dash and removes the 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextEditing,
    testing::Values(
        TypedCase{"OverwriteFromTheStart", "abcdef", "", "\"XY\",Enter", "XYcdef"},
        TypedCase{"RightThenDel", "abcdef", "", "Right,Right,Del,Enter", "abdef "},
        TypedCase{"EndThenBackspace", "abcde ", "", "End,Backspace,Enter", "abcd  "},
        TypedCase{"EndGoesBehindTheLastCharacter", "ab    ", "", "End,\"c\",Enter", "abc   "},
        TypedCase{"HomeAfterMoving", "abcdef", "", "Right,Right,Home,\"Z\",Enter", "Zbcdef"},
        TypedCase{"LeftAtTheStartStays", "abcdef", "", "Left,\"Z\",Enter", "Zbcdef"},
        TypedCase{"RightAtTheEndStays", "ab", "", "Right,Right,Right,Del,Enter", "a "},
        TypedCase{"BackspaceAtTheStartDoesNothing", "abc", "", "Backspace,Enter", "abc"},
        TypedCase{"InsertShiftsTheRest", "abc   ", "", "Right,Ins,\"XY\",Enter", "aXYbc "},
        TypedCase{"InsertPushesNothingOut", "abcdef", "", "Ins,\"X\",Enter", "abcdef"},
        TypedCase{"CtrlYClearsToTheEnd", "abcdef", "", "Right,Right,\x19,Enter", "ab    "},
        TypedCase{"ClearOnFirstKey", "abcdef", "@K", "\"Q\",Enter", "Q     "},
        TypedCase{"ClearOnFirstKeyNotAfterAMove", "abcdef", "@K", "Right,\"Q\",Enter", "aQcdef"},
        TypedCase{"ClearOnFirstKeyAfterAKeyThatDoesNothing", "abcdef", "@K", "F3,\"Q\",Enter", "Q     "},
        TypedCase{"UpperCaseCyrillicToo", "abcdef", "@!", "\"жz\",Enter", "ЖZCDEF"},
        TypedCase{"LiteralsAreSkipped", "", "99-99", "\"1234\"", "12-34"},
        TypedCase{"LiteralsSkippedBackwards", "12-34", "99-99", "Right,Right,Backspace,\"7\",Enter", "17-34"},
        TypedCase{"TemplateWidenedToTheText", "abcdef", "!!", "Right,Right,\"x\",Enter", "ABxdef"},
        TypedCase{"ScrollingFieldKeepsTheWholeText", "abcdefghijklmnop", "@S5", "End,\"Z\",Enter", "abcdefghijklmnoZ"},
        TypedCase{"EscUndoes", "abcdef", "", "\"XYZ\",Esc", "abcdef"}),
    caseName);

// Each template character, with a character it takes and one it refuses.
struct MaskCase {
  // The stored text can differ from the typed one, as "!", "L" and "Y" turn letters into capitals.
  const char* name;
  const char* mask;
  const char* typed;
  const char* stored;  // "" when refused
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

struct TemplateCharacters : FieldEntry, testing::WithParamInterface<MaskCase> {};

TEST_P(TemplateCharacters, AcceptOrRefuse) {
  const MaskCase& c = GetParam();
  // A one-position field: a character it takes runs past the end and leaves it.
  std::string keyList = std::string("\"") + c.typed + "\",Enter";
  std::string got = text(Value(" "), c.mask, keyList);
  EXPECT_EQ(got, *c.stored ? c.stored : " ");
  // A character that is taken ends the entry and leaves Enter in the queue; after a refusal Enter
  // is read to leave. This count alone tells an accepted blank from a refused one, since the field
  // holds a blank in both cases.
  EXPECT_EQ(keys.left(), *c.stored ? 1u : 0u) << "a refused character keeps the user in the field";
}

std::string maskName(const testing::TestParamInfo<MaskCase>& info) { return info.param.name; }

// The minus is refused by 9 here because the value is a text; the same template character takes it
// in a number, as the "-3" case further down shows.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplateCharacters,
    testing::Values(MaskCase{"NineTakesADigit", "9", "5", "5"}, MaskCase{"NineRefusesALetter", "9", "a", ""},
                    MaskCase{"NineRefusesASignInAText", "9", "-", ""}, MaskCase{"HashTakesASign", "#", "-", "-"},
                    MaskCase{"HashTakesABlank", "#", " ", " "}, MaskCase{"HashRefusesALetter", "#", "x", ""},
                    MaskCase{"XTakesAnything", "X", "%", "%"}, MaskCase{"XTakesCyrillic", "X", "ё", "ё"},
                    MaskCase{"ATakesACyrillicLetter", "A", "ж", "ж"}, MaskCase{"ARefusesADigit", "A", "1", ""},
                    MaskCase{"NTakesADigit", "N", "7", "7"}, MaskCase{"NTakesALetter", "N", "Q", "Q"},
                    MaskCase{"NRefusesPunctuation", "N", "-", ""}, MaskCase{"BangUpperCases", "!", "я", "Я"},
                    MaskCase{"LTakesY", "L", "y", "Y"}, MaskCase{"LRefusesQ", "L", "q", ""},
                    MaskCase{"YTakesN", "Y", "n", "N"}, MaskCase{"YRefusesT", "Y", "t", ""}),
    maskName);

TEST_F(FieldEntry, ScrollingFieldShowsItsWidthAroundTheCursor) {
  edit(Value("abcdefghijklmnop"), "@S5", "End,Home,Enter");
  // One entry for each key read, holding the screen as it was before that key took effect. So
  // seen[1] shows what End did and seen[2] what Home did.
  ASSERT_EQ(keys.seen.size(), 3u);
  EXPECT_EQ(cellsAt(keys.seen[0].cells, 5, 10, 6), "abcde ") << "five characters, nothing beyond";
  EXPECT_EQ(cellsAt(keys.seen[1].cells, 5, 10, 5), "lmnop") << "scrolled to the end";
  // The last of five columns beginning at 10.
  EXPECT_EQ(keys.seen[1].col, 14);
  EXPECT_EQ(cellsAt(keys.seen[2].cells, 5, 10, 5), "abcde");
  EXPECT_EQ(keys.seen[2].col, 10);
}

// There is no position to put the character in, so it runs past the end at once: nothing is
// stored, the bell rings and the character is the exit key.
TEST_F(FieldEntry, AFieldOfNoWidthIsLeftByTheFirstCharacter) {
  settings().set(Setting::Bell, Value(true));
  EXPECT_EQ(text(Value(""), "@S0", "\"a\""), "");
  EXPECT_EQ(exitKey, 'a');
  EXPECT_EQ(bells.tones().size(), 1u);
}

// A character typed first replaces the whole number, so 7 over 42 gives 7 and not 72. After a
// cursor key the digits are edited in place: End stands on the 2 of "  42", and 5 makes it 45 and
// leaves the field. A number that was not edited keeps its value even where the picture cannot
// show it in full.
TEST_F(FieldEntry, NumbersAreEditedWithTheirPicture) {
  struct Case {
    Value initial;
    const char* picture;
    const char* keys;
    double result;
    const char* shown;  // the field afterwards
  } cases[] = {
      {Value::num(0), "999.99", "\"12.5\",Enter", 12.5, " 12.50"},
      {Value::num(7.25, 2), "999.99", "\"-3\",Enter", -3, " -3.00"},
      {Value::num(1.5, 1), "999.99", "\".75\",Enter", 0.75, "  0.75"},
      {Value::fixed(42), "", "\"7\",Enter", 7, "         7"},
      {Value::fixed(42), "9999", "End,\"5\"", 45, "  45"},
      {Value::fixed(42), "9999", "Right,Right,Right,Del,Enter", 4, "   4"},
      {Value::fixed(42), "9999", "Esc", 42, "  42"},
      {Value::fixed(1), "9999999999", "F3,\"150\",Enter", 150, "       150"},  // a key the entry ignores first
      {Value::num(123456), "999", "Enter", 123456, "***"},                     // too wide for its picture, and kept
      {Value::num(3.14159, 5), "99.99", "Enter", 3.14159, " 3.14"},            // untouched: not rounded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    Value v = edit(c.initial, c.picture, c.keys);
    ASSERT_TRUE(v.isNumber());
    EXPECT_DOUBLE_EQ(v.num(), c.result);
    // Compares as many cells as the expected text has, so leading blanks count: the number must
    // stand at the right of its field.
    EXPECT_EQ(cellsAt(5, 10, static_cast<int>(std::string(c.shown).size())), c.shown);
  }
}

TEST_F(FieldEntry, DatesFollowTheDateFormatAndAnInvalidOneIsRefused) {
  settings().set(Setting::DateFormat, Value("dd.mm.yy"));
  // The sixth digit runs past the end and leaves the field, the dots being skipped, so no Enter is
  // needed.
  EXPECT_EQ(formatDate(edit(Value(makeDate(1999, 3, 5)), "", "\"310199\"").date(), "yyyymmdd"), "19990131");
  EXPECT_EQ(edit(Value(makeDate(1999, 3, 5)), "", "\x19,Enter").date().blank(), true)
      << "an empty date is the blank date";

  SetUp();
  settings().set(Setting::DateFormat, Value("dd.mm.yy"));
  settings().set(Setting::Bell, Value(true));
  // The sixth digit tries to leave with 31 February and is refused, so the entry stays in the
  // field. Home and four digits then correct day and month, the year 99 being kept, and Enter is
  // accepted.
  Value v = edit(Value(makeDate(1999, 3, 5)), "", "\"310299\",Home,\"3101\",Enter");
  EXPECT_EQ(formatDate(v.date(), "yyyymmdd"), "19990131");
  // The refusal: the field kept its text, the message shown on row 0, the bell rung.
  const auto& refused = keys.seen[6];
  // Entry 6 is the screen before the seventh key, Home, and so just after the refusal.
  EXPECT_EQ(cellsAt(refused.cells, 5, 10, 8), "31.02.99");
  EXPECT_EQ(cellsAt(refused.cells, 0, 66, 13), "Неверная дата");
  EXPECT_EQ(cellsAt(0, 66, 13), std::string(13, ' ')) << "the message goes with the next key";
  EXPECT_EQ(bells.tones().size(), 2u) << "typing past the end, then the refusal";

  SetUp();
  settings().set(Setting::DateFormat, Value("dd.mm.yy"));
  settings().set(Setting::Scoreboard, Value(false));
  // Four digits over 05.03.99 give 31.02.99, which Enter cannot leave. The last screen seen is the
  // one before Esc, where the message would stand.
  v = edit(Value(makeDate(1999, 3, 5)), "", "\"3102\",Enter,Esc");
  EXPECT_EQ(formatDate(v.date(), "yyyymmdd"), "19990305") << "Esc after a refusal keeps the date";
  EXPECT_EQ(cellsAt(keys.seen.back().cells, 0, 66, 13), std::string(13, ' ')) << "no scoreboard, no message";
}

// An accepted letter fills the one position and leaves the field; x is refused, so that case needs
// Enter. Whichever letter was typed, the field shows T or F.
TEST_F(FieldEntry, LogicalsTakeTFYN) {
  struct Case {
    bool initial;
    const char* keys;
    bool result;
  } cases[] = {{false, "y", true}, {false, "T", true},        {true, "n", false},
               {true, "f", false}, {false, "x,Enter", false}, {true, "Enter", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    EXPECT_EQ(edit(Value(c.initial), "", c.keys).logical(), c.result);
    EXPECT_EQ(cellsAt(5, 10, 1), c.result ? "T" : "F");
  }
}

TEST_F(FieldEntry, TypingPastTheEndLeavesTheFieldAndRingsOnlyWithBell) {
  for (bool bell : {false, true}) {
    SCOPED_TRACE(bell);
    SetUp();
    settings().set(Setting::Bell, Value(bell));
    // The y fills the second and last position and ends the entry, which makes it the exit key as
    // well.
    EXPECT_EQ(text(Value("ab"), "", "\"xyz\""), "xy");
    EXPECT_EQ(exitKey, 'y');
    EXPECT_EQ(keyboard().last(), 'y');
    EXPECT_EQ(keys.left(), 1u) << "the z is not taken";
    EXPECT_EQ(bells.tones().size(), bell ? 1u : 0u);
  }
}

TEST_F(FieldEntry, EscWithEscapeOffIsIgnored) {
  settings().set(Setting::Escape, Value(false));
  // Were Esc obeyed, X would be undone and Enter left unread.
  EXPECT_EQ(text(Value("abc"), "", "\"X\",Esc,Enter"), "Xbc");
  EXPECT_EQ(exitKey, key::kEnter);
}

TEST_F(FieldEntry, InsertModeShowsABlockCursorAndTheScoreboardMark) {
  // Puts a known character where the mark will appear, to show that the old cells are restored and
  // not just blanked.
  console().cells().put(0, 60, '*', 0x07);
  for (bool scoreboard : {true, false}) {
    SCOPED_TRACE(scoreboard);
    settings().set(Setting::Scoreboard, Value(scoreboard));
    // Both rounds use the same screen, so what the first one recorded has to go before entries are
    // picked by number.
    keys.seen.clear();
    // Switches insert on, off and on again, so the entry ends with the mark still showing and has
    // to remove it itself.
    text(Value("abc "), "", "Ins,Ins,Ins,Enter");
    ASSERT_EQ(keys.seen.size(), 4u);
    EXPECT_EQ(keys.seen[0].shape, Console::CursorShape::Line);
    EXPECT_EQ(keys.seen[1].shape, Console::CursorShape::Block);
    EXPECT_EQ(cellsAt(keys.seen[1].cells, 0, 60, 3), scoreboard ? "Ins" : "*  ");
    EXPECT_EQ(cellsAt(keys.seen[2].cells, 0, 60, 3), "*  ") << "the cells under the mark come back";
    EXPECT_EQ(cellsAt(0, 60, 3), "*  ") << "and when the entry ends";
    EXPECT_EQ(console().cursorShape(), Console::CursorShape::Line);
    // Three presses leave insert on, and the next round expects to begin with the line cursor.
    settings().set(Setting::Insert, Value(false));
  }
}

// With intensity on, the field being edited takes the second entry, N/W or 0x70, and a field that
// was left the fifth, W+/B or 0x1F. With it off both take the first, W/N or 0x07.
TEST_F(FieldEntry, IntensityChoosesTheColoursOfTheField) {
  console().setColour("W/N,N/W,N,N,W+/B");
  for (bool intensity : {true, false}) {
    SCOPED_TRACE(intensity);
    settings().set(Setting::Intensity, Value(intensity));
    keys.seen.clear();
    edit(Value("ab"), "", "Enter");
    EXPECT_EQ(keys.seen[0].cells.attr(5, 10), intensity ? 0x70 : 0x07) << "being edited";
    EXPECT_EQ(console().cells().attr(5, 11), intensity ? 0x1F : 0x07) << "left";
  }
}

TEST_F(FieldEntry, ValidationKeepsTheUserInTheFieldWhileItRefuses) {
  std::vector<std::string> asked;
  value = Value("  ");
  EntryField f = field(value, "");
  f.valid = [&asked](const Value& v) {
    // Records the value at each question, which shows below that the check runs when the field is
    // about to be left and not at each key.
    asked.push_back(v.text());
    return v.text() == "ok";
  };
  keys.type("\"no\",Home,\"ok\",Esc");
  // The o of "no" fills the field and is refused, Home goes back, and the k of "ok" leaves it. Esc
  // stays in the queue.
  EXPECT_EQ(readFields(entryServices(), {f}), 'k');
  EXPECT_EQ(value.text(), "ok");
  EXPECT_EQ(asked, (std::vector<std::string>{"no", "ok"}));
  EXPECT_EQ(keys.left(), 1u);

  // Esc after a refusal gives back the value the field began with.
  SetUp();
  asked.clear();
  // The same field is used again: it refers to the member, so it reads the new value.
  value = Value("  ");
  keys.type("\"no\",Esc");
  EXPECT_EQ(readFields(entryServices(), {f}), key::kEsc);
  EXPECT_EQ(value.text(), "  ");
}

TEST_F(FieldEntry, MovesBetweenFields) {
  // Each field is one letter wide, so a typed letter fills it and moves on to the next, or ends
  // the entry on the last. The field to start at counts from 0. In "ab",Up,Up,"x",Esc the entry
  // stands on the third field after b, goes back to the first, and x moves it to the second, where
  // Esc ends it with the b stored earlier still there.
  struct Case {
    const char* name;
    bool exitSwitch;
    size_t first;
    const char* keys;
    const char* values;  // the three one-letter fields afterwards
    int exitKey;
  } cases[] = {
      {"TypingFillsEachInTurn", false, 0, "\"abc\"", "abc", 'c'},
      {"EnterOnTheLastEnds", false, 2, "Enter", "...", key::kEnter},
      {"StartsAtTheGivenField", false, 1, "\"bc\"", ".bc", 'c'},
      {"UpOnTheFirstStaysWithoutExit", false, 0, "Up,\"abc\"", "abc", 'c'},
      {"UpOnTheFirstEndsWithExit", true, 0, "Up", "...", key::kUp},
      {"DownOnTheLastStaysWithoutExit", false, 2, "Down,\"c\"", "..c", 'c'},
      {"DownOnTheLastEndsWithExit", true, 2, "Down", "...", key::kDown},
      {"UpGoesBack", false, 1, "Up,\"a\",Down,Down,\"c\"", "a.c", 'c'},
      {"PgDnEnds", false, 0, "\"a\",PgDn", "a..", key::kPgDn},
      {"PgUpEnds", false, 1, "PgUp", "...", key::kPgUp},
      {"EscKeepsTheFieldsLeftAndUndoesTheCurrent", false, 0, "\"ab\",Up,Up,\"x\",Esc", "xb.", key::kEsc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    settings().set(Setting::Exit, Value(c.exitSwitch));
    // Made at its full size because the fields refer to its elements, which would move if the
    // vector grew.
    std::vector<Value> v(3, Value("."));
    std::vector<EntryField> fields;
    for (int i = 0; i < 3; ++i) fields.push_back(field(v[static_cast<size_t>(i)], "", 5 + i, 10));
    keys.type(c.keys);
    EXPECT_EQ(readFields(entryServices(), fields, c.first), c.exitKey);
    EXPECT_EQ(v[0].text() + v[1].text() + v[2].text(), c.values);
  }
}

TEST(Pictures, FunctionsTemplateAndTransform) {
  const Settings settings;
  // The functions run from the @ to the first blank, and the rest is the template.
  Picture p = parsePicture("@!KS12 99-AA");
  EXPECT_TRUE(p.upper);
  EXPECT_TRUE(p.clearOnFirstKey);
  EXPECT_EQ(p.scrollWidth, 12);
  EXPECT_EQ(p.mask, "99-AA");
  // An S without digits gives a width of 0, which differs from no S at all: that leaves the width
  // unset.
  EXPECT_EQ(parsePicture("@S").scrollWidth, 0);
  EXPECT_EQ(parsePicture("@!").scrollWidth, std::nullopt);
  EXPECT_EQ(parsePicture("XX").mask, "XX");

  // A template's commas count towards the width but show only between digits: 12 in "9,999" is
  // three blanks and 12, five characters in all. A number too wide for its template fills it with
  // stars, and a blank date keeps its separators.
  struct Case {
    Value v;
    const char* picture;
    const char* shown;
  } cases[] = {
      {Value("abcd"), "@!", "ABCD"},
      {Value("12-34"), "99-99", "12-34"},
      {Value("ab"), "XXXX", "ab  "},
      {Value::num(3.14159, 5), "99.99", " 3.14"},
      {Value::num(-12), "9999", " -12"},
      {Value::num(12345), "999", "***"},
      {Value::num(1234567), "9,999,999", "1,234,567"},
      {Value::num(12), "9,999", "   12"},
      {Value(true), "", "T"},
      {Value(false), "Y", "N"},
      {Value(makeDate(1999, 3, 5)), "", "03/05/99"},
      {Value(Date{}), "", "  /  /  "},
  };
  // Uses the date format of a freshly made Settings, which puts the month first: 5 March 1999 is
  // 03/05/99.
  for (const auto& c : cases) EXPECT_EQ(transform(c.v, c.picture, settings.dateFormat()), c.shown) << c.picture;
}

}  // namespace
}  // namespace quern::test
