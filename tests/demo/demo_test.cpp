// quern-demo as a shell user calls it, headless: values, screens, keys, tones,
// exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "run.h"

namespace quern::test {
namespace {

std::string rows(const std::string& out, const std::string& section) {
  size_t at = out.find("--- " + section + "\n");
  return at == std::string::npos ? "" : out.substr(at);
}

// Builds the expected attribute rows, where one cell takes two hex digits and the fill constructor
// of std::string, which repeats a single character, will not do.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Line `n` of `text`, counted from 0, without its newline. A text with fewer than n newlines gives
// "", which a caller cannot tell from an empty line.
std::string line(const std::string& text, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  // On a last line without a newline, find gives npos; the count is then huge and substr cuts it
  // at the end of the text.
  return text.substr(start, text.find('\n', start) - start);
}

TEST(Cli, PrintsTheValueOfTheLastExpression) {
  struct Case {
    std::string expr;
    std::string out;
  } cases[] = {
      {"12", "12"},
      {"-3", "-3"},
      {"1.5 * 2 + 0.25", "3.25"},
      {"\"Привет\"", "\"Привет\""},
      {"'a' + \"b\"", "\"ab\""},
      {".T.", ".T."},
      {"NIL", "NIL"},
      {"{1, \"a\", {2}}", "{1, \"a\", {2}}"},
      {"STOD(\"19990305\")", "STOD(\"19990305\")"},
      {"STOD(\"\")", "STOD(\"\")"},
      {"X := 12; Y := X / 8; Y", "1.5"},
      // The library's routines by name, letter case ignored.
      {"CENTER(0, 80, \"abc\")", "39.5"},
      {"center(0, 80, 'abc')", "39.5"},
      {"ISNUMERIC(\"1-2\")", ".T."},
      {"S := \"  alpha, beta\"; W := NEXTWORD(@S, \", \"); {W, S}", "{\"alpha\", \" beta\"}"},
      {"PREPDATE(STOD(\"19990305\"))", "\" 5 марта  1999 г.\""},
      // The values an application defines, and reassigns.
      {"ROWMSG", "24"},
      {"MONTHES",
       "{\"январь\", \"февраль\", \"март\", \"апрель\", \"май\", \"июнь\", \"июль\", "
       "\"август\", \"сентябрь\", \"октябрь\", \"ноябрь\", \"декабрь\"}"},
      {"MONTHES := {'x'}; MONTHES", "{\"x\"}"},
      {"{MSGCOLOR, WARNCOLOR, MAINFON, COLOR1}", "{\"W+/B\", \"W+/R,N/W\", \"W/B\", \"W+/B,N/W\"}"},
      {"MEMOUDF(0, 1, 0)", "0"},
      {"SETCOLOR()", "\"W/N,N/W,N,N,N/W\""},
      {"SETCOLOR(\"GR+/B\"); SETCOLOR()", "\"GR+/B,N/W,N,N,N/W\""},
      {"FOPEN(\"no-such-file.txt\")", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    Outcome r = demo({"--headless", c.expr});
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole standard output is compared, so a stray line before or after the value fails the
    // case too. In the NEXTWORD case the comma ends the word and goes with it, while the blank
    // after it stays in S, hence " beta".
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

TEST(Cli, ScreenAttributesAndCursor) {
  Outcome r =
      demo({"--headless", "--screen", "--attrs", "SAYAT(2, 3, \"Привет\"); SETCOLOR(\"W+/B\"); SAYAT(24, 78, \"╔═\")"});
  // An ASSERT, since the checks below cut up output that a failed run would not have printed.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(line(r.out, 0), "NIL");
  std::string screen = rows(r.out, "screen");
  EXPECT_EQ(line(screen, 1), std::string(80, ' '));
  // Row 2 of the screen: 3 blanks, 6 letters and 71 blanks make 80 columns. The letters are
  // counted as characters, not as their UTF-8 bytes.
  EXPECT_EQ(line(screen, 3), "   Привет" + std::string(71, ' '));
  EXPECT_EQ(line(screen, 25), std::string(78, ' ') + "╔═");
  std::string attrs = rows(r.out, "attrs");
  ASSERT_FALSE(attrs.empty());
  EXPECT_EQ(line(attrs, 3), repeat("07", 80));
  // W+/B is background 1 and foreground 15, so 1 * 16 + 15 = 31, or 1F in hex. It covers the two
  // cells written after SETCOLOR; the rest keep 07, W on N.
  EXPECT_EQ(line(attrs, 25), repeat("07", 78) + "1F1F");
  // Two characters written from column 78 leave the cursor at column 80, one past the last cell,
  // and it is neither wrapped nor held back.
  EXPECT_EQ(line(attrs, 26), "--- cursor 24 80 on");
  // The cursor line is 20 bytes long with its newline, so this checks that nothing follows it.
  EXPECT_EQ(r.out.substr(r.out.size() - 20), "--- cursor 24 80 on\n");
}

TEST(Cli, BlankHeadlessScreenHasTwentyFiveRowsOfEighty) {
  Outcome r = demo({"--headless", "--screen", "1"});
  ASSERT_EQ(r.code, 0);
  std::string screen = rows(r.out, "screen");
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(line(screen, static_cast<size_t>(i)), std::string(80, ' '));
  // Without --attrs the cursor line comes straight after the 25 rows.
  EXPECT_EQ(line(screen, 26), "--- cursor 0 0 on");
}

TEST(Cli, KeysAreTypedOneAtATime) {
  // Quoted text in the key list is typed one character at a time, so "ab" answers two INKEY calls
  // with 97 and 98. LASTKEY repeats the 31 of Ctrl-PgUp without using up a key, which leaves Up
  // (5) for the next INKEY.
  struct Case {
    std::string keys, expr, out;
  } cases[] = {
      {"Enter,\"ab\",Alt-A,F10", "{INKEY(0), INKEY(0), INKEY(), INKEY(0), INKEY(0)}", "{13, 97, 98, 286, -9}"},
      {"Ctrl-PgUp,Up", "{INKEY(0), LASTKEY(), INKEY(0), INKEY(0)}", "{31, 31, 5, 27}"},  // then Esc
      {"Ж,;,-", "{INKEY(0), INKEY(0), INKEY(0)}", "{134, 59, 45}"},
      {"Alt-0,Ctrl-Left,Del,Ins,Backspace,Tab,Space", "{INKEY(),INKEY(),INKEY(),INKEY(),INKEY(),INKEY(),INKEY()}",
       "{385, 26, 7, 22, 8, 9, 32}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Outcome r = demo({"--headless", "--keys", c.keys, c.expr});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

TEST(Cli, AValidationBlockDecidesByComparison) {
  // A form of one number whose validation refuses what is not above 0; CALLS
  // counts the checks. A refused value keeps the user in the field.
  const std::string form =
      "Q := 5; CALLS := 0; SETCOLOR('W/N,N/W');"
      "GETARRAY({{'Q', 'N', 0, 0, 2, 5, 0, NIL, {|v| CALLS := CALLS + 1, v > 0}}}); {Q, CALLS}";
  // The block's last expression, v > 0, gives the verdict, and CALLS shows that leaving with Esc
  // runs no further check. In the second case the refused "-3" is still in the field: Home returns
  // to its start and 7 overwrites the minus, giving 73.
  struct Case {
    std::string keys, out;
  } cases[] = {
      {"\"-3\",Enter", "{5, 1}"},                    // refused; the keys run out, Esc leaves the value as it was
      {"\"-3\",Enter,Home,\"7\",Enter", "{73, 2}"},  // refused, then 73 taken
      {"\"0\",Enter,Home,\"4\",Enter", "{4, 2}"},    // 0 is not above 0
      {"\"12\",Enter", "{12, 1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Outcome r = demo({"--headless", "--keys", c.keys, form});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

TEST(Cli, RunningOutOfKeysStopsWithCodeThree) {
  // One listed key, then a thousand Esc keys are answered; the next wait stops the run.
  std::string expr;
  for (int i = 0; i < 1002; ++i) expr += "INKEY(0);";
  Outcome r = demo({"--headless", "--keys", "a", expr});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("ran out"), std::string::npos) << r.err;
  expr = "";
  for (int i = 0; i < 1001; ++i) expr += "INKEY(0);";
  // The listed key and the thousand Esc answer exactly these 1001 waits. The closing 7 needs no
  // key, so the run ends normally, one wait short of the stop above.
  r = demo({"--headless", "--keys", "a", expr + "7"});
  EXPECT_EQ(r.code, 0);
}

TEST(Cli, TonesAreRecorded) {
  Outcome r = demo({"--headless", "--tones", "TONE(440, 3.7); TONE(10, 2); TONE(1000.5, 1)"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Fractions are dropped, not rounded: 3.7 is recorded as 3 and 1000.5 as 1000. The value of the
  // last call, NIL, comes before the section.
  EXPECT_EQ(r.out, "NIL\n--- tones\n440 3\n10 2\n1000 1\n");
}

TEST(Cli, TextLinesOfAFile) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("quern-demo-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "lines.txt";
  // Binary mode writes the CR LF pairs as they stand. The unnamed stream is closed at the end of
  // this statement, so the file is complete before the demo opens it.
  std::ofstream(file, std::ios::binary) << "one\r\ntwo\r\n";
  // The list is evaluated from left to right, so FEOF is asked after both reads and the handle is
  // closed last.
  Outcome r = demo({"--headless", "H := FOPEN('" + file.string() + "'); {FREADLN(H), FREADLN(H), FEOF(H), FCLOSE(H)}"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"one\", \"two\", .T., .T.}\n");
  std::filesystem::remove_all(dir);
}

// Code 2 stands for a command line or expression that is refused, 1 for an error while evaluating,
// and 3 for keys that ran out. An unknown routine thus ends with 2, but an unknown variable with
// 1.
TEST(Cli, ErrorsAndTheirExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // a part of the error output
  } cases[] = {
      {{"--headless", "1 +"}, 2, "syntax error"},
      {{"--headless", "(1"}, 2, "syntax error"},
      {{"--headless", "Z := 1; NOSUCHROUTINE(1)"}, 2, "unknown routine NOSUCHROUT"},
      {{"--headless", "--keys", "Nope", "1"}, 2, "unknown key"},
      {{"--headless", "--frobnicate", "1"}, 2, "unknown option"},
      {{"--headless"}, 2, "usage"},
      {{}, 2, "usage"},
      {{"--headless", "1", "2"}, 2, "usage"},
      // Ended through the default error handling: message, exit code 1.
      {{"--headless", "1 + \"a\""}, 1, "Ошибка BASE/1001  Ошибка аргумента: +"},
      {{"--headless", "NOSUCHVAR"}, 1, "Ошибка BASE/1003  Переменная не существует: NOSUCHVAR"},
      // With keys a person answers the alert box: Esc shows it again, Enter ends.
      {{"--headless", "--keys", "Esc,Esc,Enter", "1 + \"a\""}, 1, "Ошибка BASE/1001"},
      // Nobody answers and the box keeps coming back.
      {{"--headless", "--keys", "x", "1 + \"a\""}, 3, "ran out"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    Outcome r = demo(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A failed run prints no value, not even for the statements before the failing one, such as Z
    // := 1.
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cli, WithoutATerminalItRunsHeadless) {
  Outcome r = demo({"--screen", "SAYAT(0, 0, 'x')"});  // standard input is /dev/null
  EXPECT_EQ(r.code, 0);
  // The notice goes to the error output, which keeps the standard output fit for reading by
  // section.
  EXPECT_NE(r.err.find("no terminal"), std::string::npos);
  EXPECT_EQ(line(rows(r.out, "screen"), 1), "x" + std::string(79, ' '));
}

}  // namespace
}  // namespace quern::test
