// SAYARRAY, SAYFIELD, GETARRAY and INSIDE over public variables, with scripted
// keys on a headless screen.
#include "entry/entry.h"

#include <gtest/gtest.h>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/runtime/runtime.h"
#include "platform/script/expr.h"
#include "tests/support/watched_keys.h"

namespace quern::test {
namespace {

Value list(ValueList items) { return Value::makeList(std::move(items)); }

// A field description: name, kind, two unused, row, column, bottom, picture, validation.
Value field(const char* name, int row, int col, Value picture = Value(), Value valid = Value(),
            const char* kind = "C") {
  // A field is a list of nine elements in fixed order: row and column are the fifth and sixth, the
  // picture the eighth, the validation the ninth. What the caller leaves out stays NIL, so the
  // list keeps its full length; a six-element one is an error, as
  // FaultsMeetTheDefaultErrorHandling shows.
  return list(
      {Value(name), Value(kind), Value(), Value(), Value::fixed(row), Value::fixed(col), Value(), picture, valid});
}
// Kind "M" uses the same nine places for a window: the seventh element is now the bottom row, and
// the eighth, the picture in field(), is the right column. The validation stays NIL.
Value longText(const char* name, int top, int left, int bottom, int right) {
  return list({Value(name), Value("M"), Value(), Value(), Value::fixed(top), Value::fixed(left), Value::fixed(bottom),
               Value::fixed(right), Value()});
}

struct Entry : HeadlessScreen {
  void SetUp() override {
    HeadlessScreen::SetUp();
    settings().set(Setting::Scoreboard, Value(false));
  }
  // find() gives nullptr for a name that is not declared, and the result is not checked here, so a
  // test must declare the variable first.
  Value& var(const char* name) { return *memvars().find(name); }
  std::string text(const char* name) { return toUtf8(var(name).text()); }
  // Three two-character fields A, B, C on rows 2 to 4.
  Value threeFields() {
    // Two dots fill a field exactly, so two typed characters replace the whole text and reach the
    // field's end, while a field that was not edited still reads ".." in the expected values.
    for (const char* n : {"A", "B", "C"}) memvars().declarePublic(n, Value(".."));
    return list({field("A", 2, 5), field("B", 3, 5), field("C", 4, 5)});
  }
};

TEST_F(Entry, SayArrayOfAnEmptyFormWritesNothing) {
  const CellBuffer before = console().cells();
  SAYARRAY(list({}), "W+/B");
  EXPECT_TRUE(console().cells() == before);
}

TEST_F(Entry, SayArrayShowsEachFieldAndALongTextOnlyAsItsMark) {
  settings().set(Setting::DateFormat, Value("dd.mm.yy"));
  memvars().declarePublic("NAME", Value(cp("Иван")));
  memvars().declarePublic("SUM", Value::num(12.5, 2));
  memvars().declarePublic("BORN", Value(makeDate(1999, 3, 5)));
  memvars().declarePublic("NOTE", Value(cp("не показывать")));
  console().setColour("W/N");
  SAYARRAY(list({field("NAME", 1, 2, Value("@!")), field("SUM", 2, 2, Value("9999.99")), field("BORN", 3, 2),
                 longText("NOTE", 4, 2, 8, 30)}),
           "GR+/B");
  // The fifth cell lies past the four letters and must be blank. The capitals come from the
  // picture "@!"; the variable itself holds "Иван".
  EXPECT_EQ(cellsAt(1, 2, 5), "ИВАН ");
  // The picture 9999.99 is seven cells wide, so 12.5 gets its second decimal and two blanks in
  // front.
  EXPECT_EQ(cellsAt(2, 2, 7), "  12.50");
  EXPECT_EQ(cellsAt(3, 2, 9), "05.03.99 ");
  EXPECT_EQ(cellsAt(4, 2, 14), "[Текст]       ");
  // GR+/B is yellow, 14, on blue, 1, which gives 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(attr(1, 2), 0x1E) << "in the colour given";
  EXPECT_EQ(console().colourText().substr(0, 4), "W/N,") << "the caller's colour comes back";
  EXPECT_EQ(memvars().find("XVALUE"), nullptr) << "SAYFIELD's private is gone";
}

TEST_F(Entry, GetArrayMovesWithTheKeyThatEndedEachField) {
  // A row types its keys into threeFields() and compares the three texts joined, two characters a
  // field: "....cc" means that C alone was edited. Keys the form did not take count as left, so in
  // EnterOnTheLastEnds the Enter ends the form and both z's remain. In
  // TypingPastTheEndOfTheLastStays "cc" fills C, the form stays there, and "zz" overwrites it.
  struct Case {
    const char* name;
    Value first;
    const char* keys;
    const char* values;  // A, B and C afterwards
    size_t keysLeft;
  } cases[] = {
      {"StartsAtTheThirdField", Value::fixed(3), "\"cc\",Enter", "....cc", 0},
      {"NilStartsAtTheFirst", Value(), "\"aa\",Esc", "aa....", 0},
      {"UpOnTheFirstStaysAndGoesOn", Value(), "Up,\"aa\",Enter,Enter", "aa....", 0},
      {"EnterOnTheLastEnds", Value::fixed(3), "Enter,\"zz\"", "......", 2},
      {"TypingPastTheEndOfTheLastStays", Value::fixed(3), "\"cc\",\"zz\",Enter", "....zz", 0},
      {"DownOnTheLastStays", Value::fixed(3), "Down,\"zz\",Enter", "....zz", 0},
      {"TypingPastTheEndGoesOn", Value(), "\"aabbcc\",Enter", "aabbcc", 0},
      {"UpGoesBack", Value::fixed(2), "Up,\"aa\",Esc", "aa....", 0},
      {"PgUpGoesToTheFirst", Value::fixed(3), "PgUp,\"aa\",Esc", "aa....", 0},
      {"PgDnGoesToTheLast", Value(), "PgDn,\"cc\",Enter", "....cc", 0},
      {"EscKeepsTheEditedAndUndoesTheCurrent", Value(), "\"aa\",\"b\",Esc", "aa....", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one test body, so the fixture is set up again for each; the expected values
    // need all three fields to start from "..".
    SetUp();
    Value form = threeFields();
    keys.type(c.keys);
    // A NIL in the table becomes an absent option, which tests the form's own default and not an
    // explicit 1.
    GETARRAY(form, {.first = c.first.isNil() ? std::nullopt : std::optional<long>(static_cast<long>(c.first.num()))});
    EXPECT_EQ(text("A") + text("B") + text("C"), c.values);
    EXPECT_EQ(keys.left(), c.keysLeft);
    EXPECT_FALSE(settings().on(Setting::Exit)) << "EXIT is given back";
    EXPECT_FALSE(console().cursorVisible());
  }
}

// Enter is the sole key, so a changed text comes from the preparation by the picture and not from
// typing: "abcd" gains six blanks for a width of 10, fourteen letters lose their last four, and
// "@S" without a number leaves an empty text.
TEST_F(Entry, ScrollWidthPadsOrCutsTheTextBeforeTheEntry) {
  struct Case {
    const char* picture;
    const char* initial;
    const char* after;
  } cases[] = {{"@S10", "abcd", "abcd      "},
               {"@S10", "abcdefghijklmn", "abcdefghij"},
               {"@S", "abcd", ""},
               {"@!S3", "abcd", "abcd"} /* only "@S" written together */,
               {"@K", "abcd", "abcd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetUp();
    memvars().declarePublic("T", Value(c.initial));
    keys.type("Enter");
    GETARRAY(list({field("T", 2, 5, Value(c.picture))}));
    EXPECT_EQ(text("T"), c.after);
  }
  // A number is left as it is.
  memvars().declarePublic("N", Value::fixed(7));
  keys.type("Enter");
  GETARRAY(list({field("N", 2, 5, Value("@S4"))}));
  EXPECT_EQ(var("N").num(), 7);
}

// "no" fills A and is refused, so the form stays on A; Home goes back to its start and "ok"
// overwrites it. Only then does "bb" reach B. The block records a line at each call, so the
// comparison also proves that it ran once per attempt and not for B, which has no validation.
TEST_F(Entry, ValidationRefusesThenAcceptsAndSeesTheFormsPrivates) {
  std::vector<std::string> seen;
  Value valid = Value::makeBlock([&seen](std::vector<Value>& a) {
    Value* numget = memvars().find("NUMGET");
    Value* xvalue = memvars().find("XVALUE");
    // A missing variable is recorded as "?" or " missing", so it shows up in the comparison below
    // instead of being dereferenced as a null pointer.
    seen.push_back(
        a[0].text() + " " + (numget ? std::to_string(static_cast<int>(numget->num())) : "?") + " " +
        (xvalue ? xvalue->text() : "?") +
        (memvars().find("XARRAY") && memvars().find("MYVALUE") && memvars().find("XCOLOR") ? "" : " missing"));
    return Value(a[0].text() == "ok");
  });
  memvars().declarePublic("A", Value("  "));
  memvars().declarePublic("B", Value("  "));
  keys.type("\"no\",Home,\"ok\",\"bb\",Enter");
  GETARRAY(list({field("A", 2, 5, Value(), valid), field("B", 3, 5)}));
  EXPECT_EQ(seen, (std::vector<std::string>{"no 1 A", "ok 1 A"}));
  EXPECT_EQ(text("A"), "ok");
  EXPECT_EQ(text("B"), "bb");
}

TEST_F(Entry, ValidationCanMoveTheFormByNumget) {
  // Given as a code block of an expression, and as a routine's name.
  routineTable().add("ALWAYS", {"value"}, "", [](RoutineArgs&) { return Value(true); });
  memvars().declarePublic("A", Value("  "));
  memvars().declarePublic("B", Value("  "));
  memvars().declarePublic("C", Value("  "));
  // The block accepts the value but leaves NUMGET at 2. The form then steps on from there to field
  // 3, so "cc" lands in C and B keeps its two blanks.
  Value jump = evaluate("{|v| NUMGET := 2, .T.}", routineTable(), memvars());
  keys.type("\"aa\",\"cc\",Enter");
  // C names its validation in small letters although the routine was added as ALWAYS, so the
  // look-up must not depend on letter case.
  GETARRAY(list({field("A", 2, 5, Value(), jump), field("B", 3, 5), field("C", 4, 5, Value(), Value("always"))}));
  EXPECT_EQ(text("A") + text("B") + text("C"), "aa  cc") << "from field 1 the validation sent the form past field 2";
}

TEST_F(Entry, LongTextIsEditedSavedWithCtrlWOrAbandonedWithEsc) {
  // AFTER tells whether the form went on after the long text. When the text is saved, "zz" goes
  // into AFTER; when it is abandoned the form ends, and AFTER keeps its dots.
  struct Case {
    const char* name;
    const char* keys;
    const char* note;
    const char* after;
  } cases[] = {
      {"CtrlWSavesAndMovesOn", "End,\" мир\",Ctrl-End,\"zz\",Enter", "Привет мир", "zz"},
      {"EscAbandonsAndEndsTheForm", "\"xx\",Esc,\"zz\"", "Привет", ".."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    memvars().declarePublic("NOTE", Value(cp("Привет")));
    memvars().declarePublic("AFTER", Value(".."));
    keys.type(c.keys);
    GETARRAY(list({longText("NOTE", 2, 5, 6, 30), field("AFTER", 8, 5)}));
    EXPECT_EQ(text("NOTE"), c.note);
    EXPECT_EQ(text("AFTER"), c.after);
  }
  // A variable without a text yet: saved it gets one, abandoned it stays NIL.
  for (const char* k : {"\"new\",Ctrl-End,Esc", "\"new\",Esc"}) {
    SCOPED_TRACE(k);
    SetUp();
    memvars().declarePublic("NOTE", Value());
    memvars().declarePublic("AFTER", Value(".."));
    keys.type(k);
    GETARRAY(list({longText("NOTE", 2, 5, 6, 30), field("AFTER", 8, 5)}));
    // The expected text follows from the script: the one with Ctrl-End saves "new", the other
    // leaves NIL. NIL is tested first because such a variable has no text to read.
    EXPECT_EQ(var("NOTE").isNil() ? "NIL" : text("NOTE"),
              std::string(k).find("Ctrl") != std::string::npos ? "new" : "NIL");
  }
}

TEST_F(Entry, AWindowOrFieldPlacedFarOffTheScreenIsClippedToIt) {
  memvars().declarePublic("NOTE", Value("ab"));
  memvars().declarePublic("AFTER", Value(".."));
  keys.type("End,\"c\",Ctrl-End,\"zz\",Enter");
  GETARRAY(list({longText("NOTE", 1, 1, 1, 2'000'000'000), field("AFTER", 2'000'000'000, -2'000'000'000)}));
  EXPECT_EQ(text("NOTE"), "abc");
  // This is the screen after End and before "c" is typed, so the text still reads "ab" although
  // the variable ends as "abc".
  EXPECT_EQ(cellsAt(keys.seen[1].cells, 1, 1, 3), "ab ");
  EXPECT_EQ(cellsAt(keys.seen[1].cells, 2, 1, 3), "   ") << "one row";
  EXPECT_EQ(text("AFTER"), "zz");
}

TEST_F(Entry, ColoursAndSwitchesOfTheCallerComeBack) {
  // EXIT starts switched on here and off in GetArrayMovesWithTheKeyThatEndedEachField; together
  // they show that the caller's value is restored, not a fixed one.
  settings().set(Setting::Exit, Value(true));
  console().setColour("W/N");
  memvars().declarePublic("A", Value("ab"));
  keys.type("Enter");
  GETARRAY(list({field("A", 2, 5)}), {.colour = "GR+/B,W+/R"});
  // The second pair of the colour is the enhanced one: W+/R is bright white, 15, on red, 4, hence
  // 0x4F.
  EXPECT_EQ(keys.seen[0].cells.attr(2, 5), 0x4F) << "edited in the enhanced pair of the colour given";
  EXPECT_TRUE(settings().on(Setting::Exit));
  EXPECT_EQ(console().colourText().substr(0, 4), "W/N,");
  EXPECT_EQ(memvars().find("NUMGET"), nullptr);
}

TEST_F(Entry, FaultsMeetTheDefaultErrorHandling) {
  const char* faults[] = {
      "GETARRAY({{\"NOSUCH\", \"C\", 0, 0, 1, 1, 0, NIL, NIL}})",  // no such variable
      "SAYFIELD({{\"A\", \"C\", 0, 0, 1, 1}}, 1)",                 // too few elements
      "SAYFIELD({}, 1)",                                           // no such field
      "INSIDE(\"1\", {1})",                                        // a text against a number
      "INSIDE(1, {{|| 1}})",                                       // a code block
  };
  registerEntryRoutines(routineTable());
  memvars().declarePublic("A", Value("ab"));
  for (const char* f : faults) {
    SCOPED_TRACE(f);
    try {
      // The calls go through the expression evaluator, so the routines have to be registered in
      // its table first. Each fault must leave as ProgramExit with code 1; if none is thrown, FAIL
      // returns from the test and the remaining faults are not tried.
      evaluate(f, routineTable(), memvars());
      FAIL() << "no error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 1);
    }
  }
}

class Inside : public test::WithRuntime {};

// Texts must agree in length and trailing blanks, so "A" matches neither "AB" nor "A ". NIL equals
// NIL and merely differs from a number, whereas a text against a number is an error, tested above.
// 5 / 2 must give 2.5, not a whole number.
TEST_F(Inside, ExactEquality) {
  struct Case {
    const char* expr;
    bool result;
  } cases[] = {
      {"INSIDE(2, {1, 2, 3})", true},     {"INSIDE(\"A\", {\"AB\"})", false}, {"INSIDE(\"AB\", {\"A\", \"AB\"})", true},
      {"INSIDE(\"A \", {\"A\"})", false}, {"INSIDE(NIL, {1, NIL})", true},    {"INSIDE(1, {NIL, 1})", true},
      {"INSIDE(NIL, {1})", false},        {"INSIDE(.T., {.T.})", true},       {"INSIDE(1, {})", false},
      {"INSIDE(2.5, {5 / 2})", true},
  };
  RoutineTable table;
  registerEntryRoutines(table);
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.expr, table, memvars()).logical(), c.result) << c.expr;
}

}  // namespace
}  // namespace quern::test
