// The expression evaluator behind quern-demo and CONFIG's numbers.
#include "platform/script/expr.h"

#include <gtest/gtest.h>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/core/errors.h"
#include "platform/script/memvars.h"
#include "tests/support/runtime.h"

namespace quern {
namespace {

// Evaluates texts against a small routine table and the runtime's memory variables. The asker
// answers Quit, so an error while a text runs comes out as a ProgramExit the tests can catch,
// while a mistake in the text itself is a SyntaxError from the parser.
struct Evaluator : test::WithRuntime {
  void SetUp() override {
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
    table.add("TWICE", {"n"}, "", [](RoutineArgs& a) { return Value::num(a["n"].num() * 2); });
    // Places left empty are counted too: COUNT(1, , 3) gives 3.
    table.add("COUNT", {}, "", [](RoutineArgs& a) { return Value::fixed(static_cast<double>(a.values().size())); });
    table.add("KINDS", {}, "", [](RoutineArgs& a) {
      std::string s;
      // One letter for each argument's kind. Case matters in the result: in "nNtl" the small n is
      // a number and the capital N is NIL.
      for (const auto& v : a.values()) s += kindName(v.kind())[0];
      return Value(s);
    });
    // Takes its first argument for update, as NEXTWORD does.
    table.add("BUMP", {"@n"}, "", [](RoutineArgs& a) {
      if (a.values().empty()) return Value();
      // Taken before the update, because the routine returns the value from before: with N at 5,
      // BUMP(@N) gives 5 and leaves 6. Anything that is not a number counts as 0, so a fresh
      // variable ends as 1.
      Value old = a["n"];
      a.set("n", Value::num((old.isNumber() ? old.num() : 0) + 1));
      return old;
    });
    table.add("EVAL", {}, "", [](RoutineArgs& a) {
      // The first argument is the block, and the rest are passed on to it in order.
      std::vector<Value>& v = a.values();
      return v.at(0).call(std::vector<Value>(v.begin() + 1, v.end()));
    });
    table.add("STOD", {"text"}, "", [](RoutineArgs& a) { return Value(dateFromDtos(a["text"].text())); });
  }
  // Results are compared as literals, so a text shows its quotes and "7" cannot pass for 7. Values
  // hold code page 866 text, which is turned back into UTF-8 to match the strings in this source.
  std::string eval(std::string_view text) { return toUtf8(literalForm(evaluate(text, table, memvars()))); }
  RoutineTable table;
};

TEST_F(Evaluator, ValuesAndOperators) {
  // Some rows are easy to break: division by zero gives 0 and no error; `-` between texts moves
  // the left one's trailing blanks to the end, so "ab  " - "cd" is "abcd  "; and empty statements
  // are skipped, so `1;` is still 1.
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"12", "12"},
      {"-3", "-3"},
      {"1.5", "1.5"},
      {"  7  ", "7"},
      {"\"abc\"", "\"abc\""},
      {".T.", ".T."},
      {".f.", ".F."},
      {"nil", "NIL"},
      {"{}", "{}"},
      {"{1, \"a\", {2}}", "{1, \"a\", {2}}"},
      {"{NIL, .T., {}}", "{NIL, .T., {}}"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"1 / 0", "0"},
      {"10 - 2 - 3", "5"},
      {"- - 4", "4"},
      {"2 * -3", "-6"},
      {"\"ab\" + \"cd\"", "\"abcd\""},
      {"\"ab  \" - \"cd\"", "\"abcd  \""},
      {"\"Привет\"", "\"Привет\""},
      {"STOD(\"19990305\")", "STOD(\"19990305\")"},
      {"STOD(\"\")", "STOD(\"\")"},
      {"STOD(\"19990305\") + 1", "STOD(\"19990306\")"},
      {"STOD(\"19990305\") - STOD(\"19990301\")", "4"},
      {"1; 2; 3", "3"},
      {"1;", "1"},
      {";;5", "5"},
      {"TWICE(21)", "42"},
      {"twice(twice(1) + 1)", "6"},
      {"COUNT()", "0"},
      {"COUNT(1, , 3)", "3"},
      {"KINDS(1, , \"x\", {})", "\"nNtl\""},
      {"X := 5; X * 2", "10"},
      {"X := Y := 3; X + Y", "6"},
      {"LONGVARIABLE1 := 1; LONGVARIABLE2", "1"},  // ten characters count
      {"A := {1}; B := A; B", "{1}"},
      {"'say \"hi\"'", "'say \"hi\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this a variable left by one row could supply the value the next row fails to set.
    memvars().clear();
    EXPECT_EQ(eval(c.text), c.shown);
  }
}

TEST_F(Evaluator, SyntaxErrorsAndUnknownRoutines) {
  // All of these must fail in the parser, before anything is evaluated. Near neighbours are valid:
  // COUNT(1, , 3) may leave an argument out but the list `{,}` may not, and `@X` alone is refused
  // although BUMP(@N) parses.
  const char* bad[] = {"",   "1 +", "(1",      "{1,",     "1 2",     "\"open", "X :=",     "@X",
                       "F(", "#",   "1 ; ; )", "TWICE(1", "'a' 'b'", "{,}",    "TWICE(@1)"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_THROW(Expression::parse(b, table), SyntaxError);
  }
  try {
    Expression::parse("1; NOSUCHFUNC(2)", table);
    FAIL();
  } catch (const UnknownRoutine& e) {
    EXPECT_EQ(e.name(), "NOSUCHFUNC");
    // Positions count from 0: `1; ` takes 0 to 2, so the name starts at 3.
    EXPECT_EQ(e.position(), 3u);
  }
  // Nesting is bounded instead of overflowing the stack.
  EXPECT_THROW(Expression::parse(std::string(100000, '('), table), SyntaxError);
  // Each minus sign applies to the result of the next, so a run of them nests like parentheses and
  // needs the same bound.
  EXPECT_THROW(Expression::parse(std::string(100000, '-') + "1", table), SyntaxError);
  // A long chain nests as deep as parentheses do when it is evaluated.
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  EXPECT_THROW(Expression::parse(chain, table), SyntaxError);
  // The cut falls between terms: 2001 characters are the first `1` and a thousand times `+1`,
  // which makes 1001.
  chain.resize(2001);  // a thousand and one terms are fine
  EXPECT_EQ(evaluate(chain, table, memvars()).num(), 1001);
}

TEST_F(Evaluator, ATextWithACharacterTheCodePageLacksIsRefused) {
  try {
    Expression::parse("X := 'Цена 5€'", table);
    FAIL() << "parsed";
  } catch (const SyntaxError& e) {
    EXPECT_STREQ(e.what(), "the character € (U+20AC) is not in code page 866");
    // Counted in UTF-8 bytes from 0: `X := '` takes 6, the four Cyrillic letters 8, the blank and
    // the 5 one each, so the sign starts at 16.
    EXPECT_EQ(e.position(), 16u);  // the byte of the euro sign in the whole text
  }
  EXPECT_EQ(eval("'Ёж ╔═╗'"), "\"Ёж ╔═╗\"");
}

TEST_F(Evaluator, UnknownRoutineIsFoundBeforeAnythingRuns) {
  // The assignment stands before the unknown call, so an evaluator that looked routines up only on
  // reaching them would already have made Z.
  EXPECT_THROW(evaluate("Z := 1; NOSUCH()", table, memvars()), UnknownRoutine);
  EXPECT_EQ(memvars().find("Z"), nullptr);
}

TEST_F(Evaluator, AssignmentCreatesAPublicAndReachesTheVisibleVariable) {
  evaluate("NEWVAR := 'x'", table, memvars());
  ASSERT_NE(memvars().find("NEWVAR"), nullptr);
  {
    // The private declared here hides the public of the same name until the scope ends with this
    // block; the assignment in between goes to the private.
    Memvars::Scope routine(memvars());
    memvars().declarePrivate("NEWVAR", Value("private"));
    evaluate("NEWVAR := 'changed'", table, memvars());
    EXPECT_EQ(memvars().find("NEWVAR")->text(), "changed");
  }
  EXPECT_EQ(memvars().find("NEWVAR")->text(), "x");  // the public was hidden, not touched
}

TEST_F(Evaluator, ReferenceHandsTheNewValueBack) {
  // Variables outlive a single evaluation, so the next line can read what BUMP left in N.
  EXPECT_EQ(eval("N := 5; BUMP(@N)"), "5");
  EXPECT_EQ(eval("N"), "6");
  EXPECT_EQ(eval("N := 5; BUMP(N); N"), "5");   // by value: unchanged
  EXPECT_EQ(eval("BUMP(@FRESH); FRESH"), "1");  // a new variable receives the value
}

TEST_F(Evaluator, WrongKindsAndMissingVariablesGoToTheErrorHandling) {
  // Each text parses and fails only when it runs. The last one shows that an empty date cannot be
  // moved by days, although STOD('') itself is a valid value.
  const char* failing[] = {"1 + 'a'", "'a' * 2", "-'a'", "{} / 1", "NOSUCHVAR", "STOD('') + 1"};
  for (const char* f : failing) {
    SCOPED_TRACE(f);
    try {
      evaluate(f, table, memvars());
      FAIL() << "no error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 1);
    }
  }
}

TEST_F(Evaluator, ComparisonsAndLogicalOperators) {
  // `!=` is the opposite of `=`, not of `==`: 'abc' != 'ab' is false because 'abc' begins with
  // 'ab'. The same cut makes 'abc' <= 'ab' true, as 'ab' is compared with 'ab', while 'ab' < 'abc'
  // has nothing to cut. `.T. .OR. .F. .AND. .F.` is true because .AND. binds first; read from left
  // to right it would be false.
  struct Case {
    const char* text;
    bool holds;
  } cases[] = {
      // `=` takes a text as equal to one it begins with; `==` wants the same bytes.
      {"'abc' = 'ab'", true},
      {"'ab' = 'abc'", false},
      {"'abc' = ''", true},
      {"'' = 'abc'", false},
      {"'ab  ' = 'ab'", true},
      {"'abc' == 'ab'", false},
      {"'abc' == 'abc'", true},
      {"'abc' != 'ab'", false},
      {"'ab' != 'abc'", true},
      {"'Привет' = 'При'", true},
      {"1 = 1", true},
      {"1 == 1.0", true},
      {"2 != 3", true},
      {".T. = .T.", true},
      {".T. == .F.", false},
      {"STOD('19990305') = STOD('19990305')", true},
      {"STOD('19990305') != STOD('')", true},
      // NIL equals only NIL, and is no error beside another kind.
      {"NIL = NIL", true},
      {"NIL == NIL", true},
      {"NIL = 0", false},
      {"'' == NIL", false},
      {"NIL != 'a'", true},
      {"A := {1}; A == A", true},
      {"{1} == {1}", false},  // two lists are the same only as one list
      // Orders of numbers, dates and texts; a text is cut to the right one's length.
      {"1 < 2", true},
      {"2 <= 2", true},
      {"-1 > 0.5", false},
      {"3 >= 4", false},
      {"STOD('19990305') > STOD('19990301')", true},
      {"STOD('') < STOD('19990301')", true},
      {"'abc' < 'abd'", true},
      {"'ab' < 'abc'", true},
      {"'abc' < 'ab'", false},
      {"'abc' <= 'ab'", true},
      {"'abc' >= 'ab'", true},
      {"'Z' < 'Я'", true},  // bytes unsigned: the code page's upper half after Latin
      {"'А' < 'Б'", true},
      // Logic, and the order of precedence: arithmetic, comparison, .NOT., .AND., .OR.
      {".T. .AND. .F.", false},
      {".t. .or. .f.", true},
      {".NOT. .F.", true},
      {".not. 1 = 2", true},
      {"1 + 1 = 2 .AND. 'b' > 'a'", true},
      {".T. .OR. .F. .AND. .F.", true},
      {"(.T. .OR. .F.) .AND. .F.", false},
      {".NOT. .NOT. .T.", true},
      {"IIF(2 > 1, .T., .F.)", true},
      {"IIF(NIL = NIL, 1, 2) = 1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    memvars().clear();
    EXPECT_EQ(eval(c.text), c.holds ? ".T." : ".F.");
  }
  EXPECT_EQ(eval("IIF(.F., 'yes', {1, 2})"), "{1, 2}");
  // A block that is written but not called is itself the result; its body does not run, whatever V
  // holds.
  EXPECT_EQ(eval("V := 5; {|v| v > 0}"), "{||...}");
  EXPECT_EQ(eval("B := {|v| v > 0}; {EVAL(B, 5), EVAL(B, -1)}"), "{.T., .F.}");
}

TEST_F(Evaluator, OnlyTheSideThatDecidesIsEvaluated) {
  // BUMP(@N) counts its evaluations in N.
  const struct {
    const char* text;
    const char* value;
    const char* count;
  } cases[] = {
      {"N := 0; .F. .AND. BUMP(@N) = 0", ".F.", "0"},    {"N := 0; .T. .OR. BUMP(@N) = 0", ".T.", "0"},
      {"N := 0; .T. .AND. BUMP(@N) = 0", ".T.", "1"},    {"N := 0; .F. .OR. BUMP(@N) = 1", ".F.", "1"},
      {"N := 0; IIF(.T., 'a', BUMP(@N))", "\"a\"", "0"}, {"N := 0; IIF(.F., BUMP(@N), BUMP(@N))", "0", "1"},
      {"N := 0; .F. .AND. 'not a logical'", ".F.", "0"},  // not looked at, so no error
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    memvars().clear();
    EXPECT_EQ(eval(c.text), c.value);
    // A second evaluation reads the side effect of the first, so the variables must not be cleared
    // between them.
    EXPECT_EQ(eval("N"), c.count);
  }
}

TEST_F(Evaluator, ComparisonOfWrongKindsIsTheArgumentErrorOfItsOperator) {
  // What counts as a wrong kind depends on the operator. NIL beside a number is fine for `=` but
  // not for `<`; lists may be compared with `==` but not with `=`; blocks are refused even by
  // `==`; logical values have no order. In `.F. .OR. NIL` the left side does not decide, so the
  // right one is reached and refused.
  const struct {
    const char* text;
    const char* operation;
  } cases[] = {
      {"1 = 'a'", "="},           {"'a' == 1", "=="},      {".T. != 1", "!="},       {"{1} = {1}", "="},
      {"{|| 1} == {|| 1}", "=="}, {"NIL < 1", "<"},        {"1 <= NIL", "<="},       {".F. < .T.", "<"},
      {"{} > {}", ">"},           {"STOD('') >= 1", ">="}, {"1 .AND. .T.", ".AND."}, {".T. .AND. 'x'", ".AND."},
      {".F. .OR. NIL", ".OR."},   {".NOT. 0", ".NOT."},    {"IIF(1, 2, 3)", "IIF"},  {"IIF(NIL, 2, 3)", "IIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string operation;
    // Replaces the fixture's asker. It is handed the Error itself, so the operator's name is
    // picked up here, before Quit turns the error into a ProgramExit.
    errorHandling().setAsker([&](const Error& e) {
      operation = e.operation;
      return Choice::Quit;
    });
    EXPECT_THROW(evaluate(c.text, table, memvars()), ProgramExit);
    EXPECT_EQ(operation, c.operation);
  }
}

TEST_F(Evaluator, ComparisonAndLogicSyntax) {
  // `=<` and `<>` are not operators here, and IIF takes three arguments, no fewer and no more. `X
  // := 1 := 2` fails because 1 cannot be assigned to, whereas X := Y := 3 is valid.
  const char* bad[] = {"1 <",
                       "= 1",
                       "1 =< 2",
                       "1 <> 2",
                       ".NOT.",
                       ".AND. .T.",
                       ".T. .OR.",
                       "IIF(.T., 1)",
                       "IIF(.T.)",
                       "IIF()",
                       "IIF(.T., 1, 2, 3)",
                       "1 ! 2",
                       "X := 1 := 2",
                       ".ANDY."};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_THROW(Expression::parse(b, table), SyntaxError);
  }
  // Deep negations and long chains stay within the bounds of the parser and the evaluator.
  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += ".NOT. ";
  EXPECT_THROW(Expression::parse(nots + ".T.", table), SyntaxError);
  std::string chain = ".T.";
  for (int i = 0; i < 100000; ++i) chain += " .AND. .T.";
  EXPECT_THROW(Expression::parse(chain, table), SyntaxError);
  chain = "1";
  for (int i = 0; i < 100000; ++i) chain += " < 1";
  EXPECT_THROW(Expression::parse(chain, table), SyntaxError);
  // The arithmetic of the configuration values knows no comparison.
  EXPECT_FALSE(evaluateArithmetic("1 = 1"));
}

TEST_F(Evaluator, ArithmeticOfConfigurationValues) {
  // No value means the text must be refused by an empty result; names, calls, texts and lists are,
  // since this evaluator takes numbers and arithmetic alone. `decimals` is what the result
  // carries: 1.25+1 keeps the two of 1.25, and 4/0 is 0 with none.
  struct Case {
    const char* text;
    std::optional<double> value;
    int decimals;
  } cases[] = {
      {"12", 12, 0},
      {"-3", -3, 0},
      {"1.5", 1.5, 1},
      {"1-2", -1, 0},
      {"+7", 7, 0},
      {"1.25+1", 2.25, 2},
      {"--3", 3, 0},
      {"0.5", 0.5, 1},
      {".5", 0.5, 1},
      {"4/0", 0, 0},
      {"", std::nullopt, 0},
      {".", std::nullopt, 0},
      {"1.2.3", std::nullopt, 0},
      {"1-", std::nullopt, 0},
      {"+", std::nullopt, 0},
      {"1..2", std::nullopt, 0},
      {"X", std::nullopt, 0},
      {"TWICE(1)", std::nullopt, 0},
      {"'1'", std::nullopt, 0},
      {"{1}", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = evaluateArithmetic(c.text);
    ASSERT_EQ(v.has_value(), c.value.has_value());
    // A refused text has no value to look into; the assertion above has already made sure the
    // refusal was expected.
    if (!v) continue;
    ASSERT_TRUE(v->isNumber());
    EXPECT_DOUBLE_EQ(v->num(), *c.value);
    EXPECT_EQ(v->number().width, 0) << "arithmetic results have no fixed width";
    EXPECT_EQ(v->number().decimals, c.decimals);
  }
}

// The width belongs to a whole number written as a literal. Any arithmetic drops it, even adding
// 0, and a literal with decimals has none.
TEST_F(Evaluator, WholeLiteralsCarryTheFixedWidth) {
  EXPECT_EQ(evaluate("12", table, memvars()).number().width, 10);
  EXPECT_EQ(evaluate("12 + 0", table, memvars()).number().width, 0);
  EXPECT_EQ(evaluate("1.5", table, memvars()).number().width, 0);
}

// A list that holds one list many times is printed in bounded time and
// length; a date moved off the calendar is the operation's argument error.
TEST_F(Evaluator, PrintedFormsAndDatesStayBounded) {
  Value list = Value::makeList({Value::num(1)});
  // Each turn makes a list holding the previous one twice, so after 40 turns the full printed form
  // would contain 2 to the power of 40 ones.
  for (int i = 0; i < 40; ++i) list = Value::makeList({list, list});
  const std::string printed = literalForm(list);
  // The form is cut at 64 * 1024 = 65536 characters and then gets three dots, 65539 in all.
  EXPECT_EQ(printed.size(), 64u * 1024 + 3);
  EXPECT_TRUE(printed.ends_with("..."));
  EXPECT_EQ(eval("STOD('19990305') + 10"), "STOD(\"19990315\")");
  EXPECT_EQ(eval("STOD('99991230') + 1"), "STOD(\"99991231\")");
  // One day past either end of the calendar, and a number too large for any count of days. The row
  // above reaches 31 December 9999 itself, so the last day is still allowed.
  for (const char* off :
       {"STOD('99991231') + 1", "STOD('00010101') - 1", "STOD('19990305') + 100000000000000000000000"}) {
    SCOPED_TRACE(off);
    EXPECT_THROW(evaluate(off, table, memvars()), ProgramExit);
  }
}

TEST_F(Evaluator, CodeBlocksRunWithTheirParametersAsPrivates) {
  // Parameters are variables for the length of the call. In the last row f holds the squaring
  // block and the inner CALLWITH passes it 4, which gives 16; in the row with X the parameter
  // hides the outer X, which is unchanged afterwards.
  struct Case {
    const char* program;
    const char* shown;
  } cases[] = {
      {"B := {|x| TWICE(x)}; B", "{||...}"},
      {"CALLWITH({|x| TWICE(x)}, 21)", "42"},
      {"CALLWITH({|a, b| a + b}, 2, 3)", "5"},
      {"CALLWITH({|| 1, 2, 3})", "3"},  // the last expression gives the value
      {"CALLWITH({||})", "NIL"},
      {"CALLWITH({|x| x})", "NIL"},  // a missing argument is NIL
      {"CALLWITH({|x| {x, {x}}}, 'a')", "{\"a\", {\"a\"}}"},
      {"G := 1; CALLWITH({|v| G := v + 1}, 5); G", "6"},             // reaches the visible variable
      {"X := 'outer'; CALLWITH({|x| x}, 'inner'); X", "\"outer\""},  // the parameter hid it only
      {"CALLWITH({|f| CALLWITH(f, 4)}, {|y| y * y})", "16"},
  };
  // Added before the loop because the parser already refuses a name the table does not have.
  table.add("CALLWITH", {"routine"}, "", [this](RoutineArgs& a) {
    const std::vector<Value>& all = a.values();
    // The first argument is the routine itself. The check for an empty list keeps the start of the
    // range from passing its end.
    std::vector<Value> rest(all.begin() + (all.empty() ? 0 : 1), all.end());
    return callRoutine(a["routine"], rest, "CALLWITH", table);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(eval(c.program), c.shown);
  }
  // A block outlives the expression that wrote it.
  evaluate("KEPT := {|n| n + 1}", table, memvars());
  std::vector<Value> args{Value::num(1)};
  // Called from C++ after evaluate() has returned, so the block must still have its body and its
  // parameter name.
  EXPECT_EQ(memvars().find("KEPT")->call(args).num(), 2);
  // Refused in turn: a parameter that is not a name, two names without a comma, a parameter list
  // left open and a body left open.
  for (const char* bad : {"{|1| 2}", "{|a b| a}", "{|a", "{|a| 1"})
    EXPECT_THROW(Expression::parse(bad, table), SyntaxError) << bad;
}

TEST_F(Evaluator, RoutinesCalledByNameOrBlock) {
  EXPECT_EQ(callRoutine(Value("twice"), {Value::num(4)}, "T", table).num(), 8);
  // A number, NIL and an unknown name all reach the error handling and exit with 1. An unknown
  // name given at run time is thus not the UnknownRoutine that parsing throws.
  for (Value bad : {Value::num(1), Value(), Value("NOSUCH")}) {
    try {
      callRoutine(bad, {}, "T", table);
      FAIL() << "no error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 1);
    }
  }
}

}  // namespace
}  // namespace quern
