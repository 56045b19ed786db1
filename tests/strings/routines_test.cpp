// The routines by their system names, with Value arguments: by-reference
// results, defaults for NIL and the argument errors of wrong kinds.
#include <gtest/gtest.h>

#include <optional>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "strings/strings.h"
#include "tests/support/runtime.h"

namespace quern {
namespace {

// Fixture in which a raised error is stored in error_ and answered with Quit. The tests rely on
// that answer turning a failed call into ProgramExit, with the stored error left behind to be
// inspected.
class Routines : public test::WithRuntime {
 protected:
  void SetUp() override {
    registerStringRoutines(table_);
    errorHandling().setAsker([this](const Error& e) {
      error_ = e;
      return Choice::Quit;
    });
  }

  Value call(const char* name, std::vector<Value> args) {
    const RoutineFn* fn = table_.find(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn ? (*fn)(args) : Value();
  }
  // Passes the caller's own vector, so what a routine writes into its arguments can be checked
  // afterwards; call() works on a copy that is lost. The name must be registered, because the
  // result of find() is used directly.
  Value callKeeping(const char* name, std::vector<Value>& args) { return (*table_.find(name))(args); }

  // Runs the call, expecting the argument error; returns the operation it names.
  std::string argumentErrorOf(const char* name, std::vector<Value> args) {
    // Several calls run in one test, so an error left by the previous one must not pass for this
    // one's.
    error_.reset();
    EXPECT_THROW(call(name, std::move(args)), ProgramExit) << name;
    // EXPECT_THROW does not stop the test, so an empty error_ has to be caught before it is
    // dereferenced. The text returned matches no operation name the tests compare with.
    if (!error_) return "(no error)";
    EXPECT_EQ(error_->subsystem, "BASE");
    EXPECT_EQ(error_->subcode, subcode::kArgument);
    return error_->operation;
  }

  static std::vector<std::string> texts(const Value& v) {
    std::vector<std::string> out;
    for (const Value& item : *v.list()) out.push_back(item.text());
    return out;
  }

  RoutineTable table_;
  std::optional<Error> error_;
};

TEST_F(Routines, EveryNameIsRegistered) {
  for (const char* name : {"RUB", "TENGE", "NEXTWORD", "ALLTRANS", "DIVSTR", "DIVSTR2", "CENTER", "NUMPOS", "PREPDATE",
                           "ADDBACKSLA", "ALTKEY", "ISALTKEY", "APOS", "AEQUAL"})
    EXPECT_NE(table_.find(name), nullptr) << name;
  // Known by the first ten letters of a longer name.
  EXPECT_NE(table_.find("ADDBACKSLASH"), nullptr);
}

TEST_F(Routines, NextWordHandsTheRestBack) {
  // The second argument is a set of characters: the word ends at the comma alone, and the blank
  // after it stays in the rest as " beta". The second call skips that blank and leaves an empty
  // text.
  std::vector<Value> args{Value("  alpha, beta"), Value(", ")};
  EXPECT_EQ(callKeeping("NEXTWORD", args).text(), "alpha");
  EXPECT_EQ(args[0].text(), " beta");
  EXPECT_EQ(callKeeping("NEXTWORD", args).text(), "beta");
  EXPECT_EQ(args[0].text(), "");
}

TEST_F(Routines, ResultsAndDefaults) {
  EXPECT_EQ(toUtf8(call("RUB", {Value::num(21)}).text()), "Двадцать один pубль 00 копеек");
  EXPECT_EQ(toUtf8(call("TENGE", {Value::fixed(1)}).text()), "Один тенге 00 тиын");
  // An empty replacement deletes what was found, so both dots go.
  EXPECT_EQ(call("ALLTRANS", {Value("a.b.c"), Value("."), Value("")}).text(), "abc");
  // The replacement is first used when there is something to replace.
  EXPECT_EQ(call("ALLTRANS", {Value("abc"), Value("x"), Value()}).text(), "abc");
  // "alpha beta" fills the ten characters exactly; "gamma" is padded with five blanks to the same
  // width.
  EXPECT_EQ(texts(call("DIVSTR", {Value("alpha beta gamma"), Value::num(10)})),
            (std::vector<std::string>{"alpha beta", "gamma     "}));
  // NIL for the width still gives pieces of ten characters, and the text, itself ten long, is
  // divided at its blank.
  EXPECT_EQ(texts(call("DIVSTR", {Value("alpha beta"), Value(), Value()})),
            (std::vector<std::string>{"alpha     ", "beta      "}));
  // Here an empty text yields two blank lines of width 3, matching the fourth argument, while
  // DIVSTR gives an empty list for it.
  EXPECT_EQ(texts(call("DIVSTR2", {Value(""), Value::num(3), Value(), Value::num(2)})),
            (std::vector<std::string>{"   ", "   "}));
  EXPECT_TRUE(call("DIVSTR", {Value("")}).list()->empty());
  Value centre = call("CENTER", {Value::num(0), Value::num(80), Value("abc")});
  // The free room, 80 less 3 characters, is odd, and the resulting half is kept instead of being
  // rounded to a whole column.
  EXPECT_EQ(centre.num(), 39.5);
  // Positions count from 1: the first digit follows three letters.
  EXPECT_EQ(call("NUMPOS", {Value("abc123")}).num(), 4);
  EXPECT_EQ(call("ADDBACKSLA", {Value("C:")}).text(), "C:\\");
  // The two neighbouring values pin the edge of the range: 272 is inside, 271 is outside.
  EXPECT_TRUE(call("ISALTKEY", {Value::num(272)}).logical());
  EXPECT_FALSE(call("ISALTKEY", {Value::num(271)}).logical());
  EXPECT_EQ(call("APOS", {Value::num(3), Value::makeList({Value::num(1), Value::num(3)})}).num(), 2);
  EXPECT_TRUE(call("AEQUAL", {Value::makeList({Value("a")}), Value::makeList({Value("a")})}).logical());
}

TEST_F(Routines, AltKeyReturnsACharacterCode) {
  // The second argument chooses between two codes for one key: 286 gives 97 with true and 228 with
  // false, and leaving it out acts like false.
  EXPECT_EQ(call("ALTKEY", {Value::num(286)}).num(), 228);
  EXPECT_EQ(call("ALTKEY", {Value::num(286), Value(true)}).num(), 97);
  EXPECT_EQ(call("ALTKEY", {Value::num(286), Value(false)}).num(), 228);
  EXPECT_EQ(call("ALTKEY", {Value::num(376), Value(true)}).num(), 49);
  // A number that is not in the table comes back unchanged, even with a fraction, as 286.5 shows
  // below.
  EXPECT_EQ(call("ALTKEY", {Value::num(65)}).num(), 65);
  EXPECT_EQ(call("ALTKEY", {Value::num(286.5)}).num(), 286.5);
  // NIL is found nowhere and comes back; ISLATIN matters only for a table key.
  EXPECT_TRUE(call("ALTKEY", {Value()}).isNil());
  EXPECT_EQ(call("ALTKEY", {Value::num(65), Value::num(1)}).num(), 65);
}

TEST_F(Routines, PrepDateUsesMonthesAndTheDateFormat) {
  // Settings outlive a single call, so the old format is kept here and put back at the end.
  Value saved = settings().set(Setting::DateFormat, Value("dd.mm.yy"));
  // This must run before MONTHES is declared, since the missing variable is what raises the error.
  EXPECT_EQ(argumentErrorOf("PREPDATE", {Value(makeDate(1999, 3, 5))}), "MONTHES");
  ValueList names(12, Value(cp("месяц")));
  // Index 2 is the third month. The other eleven entries hold a different word, so a lookup that
  // is off by one would show in the result.
  names[2] = Value(cp("март"));
  memvars().declarePublic("MONTHES", Value::makeList(names));
  // The day is padded to two places and the year has four digits even under a two-digit date
  // format.
  EXPECT_EQ(toUtf8(call("PREPDATE", {Value(makeDate(1999, 3, 5))}).text()), " 5 марта  1999 г.");
  EXPECT_EQ(call("PREPDATE", {Value(Date{})}).text(), "");
  settings().set(Setting::DateFormat, saved);
}

// The expected names show which operation inside a routine is the first to meet the bad value, so
// they also pin the order in which a routine uses its arguments.
TEST_F(Routines, WrongKindsMeetTheArgumentError) {
  const Value list = Value::makeList({Value::num(1)});
  const Value b = Value::makeBlock([](std::vector<Value>&) { return Value(); });
  EXPECT_EQ(argumentErrorOf("RUB", {Value("12")}), "STR");
  EXPECT_EQ(argumentErrorOf("TENGE", {}), "STR");
  EXPECT_EQ(argumentErrorOf("NEXTWORD", {Value("a b"), Value::num(32)}), "LEN");
  EXPECT_EQ(argumentErrorOf("NEXTWORD", {Value("a b")}), "LEN");
  EXPECT_EQ(argumentErrorOf("NEXTWORD", {Value(), Value(" ")}), "ALLTRIM");
  EXPECT_EQ(argumentErrorOf("ALLTRANS", {Value::num(1), Value("a"), Value("b")}), "AT");
  // "b" does occur in the text, so the replacement is used and its kind matters, unlike the NIL
  // one that passes in ResultsAndDefaults.
  EXPECT_EQ(argumentErrorOf("ALLTRANS", {Value("abc"), Value("b"), Value::num(1)}), "+");
  EXPECT_EQ(argumentErrorOf("DIVSTR", {Value("abc"), Value("3")}), "+");
  EXPECT_EQ(argumentErrorOf("DIVSTR2", {Value("alpha beta"), Value::num(5), Value::num(5)}), "<=");
  EXPECT_EQ(argumentErrorOf("CENTER", {Value::num(0), Value(), Value("abc")}), "-");
  EXPECT_EQ(argumentErrorOf("NUMPOS", {Value::num(5)}), "LEN");
  EXPECT_EQ(argumentErrorOf("PREPDATE", {Value("05.03.99")}), "DTOC");
  EXPECT_EQ(argumentErrorOf("ADDBACKSLA", {}), "ALLTRIM");
  EXPECT_EQ(argumentErrorOf("ALTKEY", {Value("a")}), "==");
  // 286 is a table key, so the second argument is evaluated and must be logical; with 65 the same
  // number passes.
  EXPECT_EQ(argumentErrorOf("ALTKEY", {Value::num(286), Value::num(1)}), "IIF");
  EXPECT_EQ(argumentErrorOf("ISALTKEY", {Value()}), ">=");
  EXPECT_EQ(argumentErrorOf("APOS", {Value::num(1), Value("abc")}), "LEN");
  // Comparing a text with a number is an error here, not merely a mismatch that moves on to the
  // next item.
  EXPECT_EQ(argumentErrorOf("APOS", {Value("1"), list}), "==");
  EXPECT_EQ(argumentErrorOf("AEQUAL", {list, Value()}), "LEN");
  // The lists have equal lengths, so the comparison reaches the items, and blocks cannot be
  // compared with ==.
  EXPECT_EQ(argumentErrorOf("AEQUAL", {Value::makeList({b}), Value::makeList({b})}), "==");
}

}  // namespace
}  // namespace quern
