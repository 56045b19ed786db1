// NEXTWORD, ALLTRANS, DIVSTR, DIVSTR2, CENTER, NUMPOS, PREPDATE, ADDBACKSLA,
// ALTKEY and ISALTKEY through their C++ functions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

using Lines = std::vector<std::string>;

TEST(NextWord, WalksATextWordByWord) {
  struct Step {
    const char* word;
    const char* rest;
  };
  struct Walk {
    const char* text;
    const char* delims;
    std::vector<Step> steps;
  } walks[] = {
      {"  alpha, beta", ", ", {{"alpha", " beta"}, {"beta", ""}}},
      // The earliest delimiter wins, whatever its place in the delimiter list.
      {"one;two three", " ;", {{"one", "two three"}, {"two", "three"}, {"three", ""}}},
      {"  a b  ", "", {{"a b", ""}}},
      // A leading delimiter gives an empty word and goes alone.
      {" ,x", ",", {{"", "x"}, {"x", ""}}},
      {"a  ,b", ",", {{"a", "b"}}},
      {"   ", ",", {{"", ""}}},
  };
  for (const Walk& w : walks) {
    std::string s = w.text;
    for (const Step& step : w.steps) {
      EXPECT_EQ(NEXTWORD(s, w.delims), step.word) << w.text;
      EXPECT_EQ(s, step.rest) << w.text;
    }
  }
}

// The loop as stated: replace the leftmost occurrence, search again from the
// start. Gives up (nullopt) after `limit` replacements.
std::optional<std::string> naiveAllTrans(std::string s, const std::string& search, const std::string& repl, int limit) {
  if (search.empty()) return s;
  for (int steps = 0;; ++steps) {
    size_t at = s.find(search);
    if (at == std::string::npos) return s;
    if (steps == limit) return std::nullopt;
    s.replace(at, search.size(), repl);
  }
}

// Found by fuzzing: a search per delimiter over the whole text took a megabyte
// of text and one of delimiters past any wait.
TEST(NextWord, LongTextsAndLongDelimiterListsTakeOnePass) {
  std::string s(1 << 20, 'a');
  const std::string delims = std::string(1 << 20, 'b') + ",";
  EXPECT_EQ(NEXTWORD(s, delims).size(), 1u << 20);
  EXPECT_EQ(s, "");
  s = std::string(1 << 20, 'a') + ",rest";
  EXPECT_EQ(NEXTWORD(s, delims).size(), 1u << 20);
  EXPECT_EQ(s, "rest");
}

TEST(AllTrans, Cases) {
  struct Case {
    const char* text;
    const char* search;
    const char* replace;
    const char* expected;
  } cases[] = {
      {"aaa", "aa", "a", "a"},
      {"a.b.c", ".", "", "abc"},
      {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
      {"aXbXc", "X", "Y", "aYbYc"},
      // A replacement that makes a new occurrence, replaced in turn.
      {"abcc", "bc", "b", "ab"},
      {"aab", "ab", "ba", "baa"},
      {"aaab", "ab", "bba", "bbbbbbbbaaa"},
      // Replacements containing the search text: every occurrence once, left to right.
      {"x-y-z", "-", "--", "x--y--z"},
      {"ab", "ab", "abab", "abab"},
      {"aaa", "a", "aa", "aaaaaa"},
      // Never ends though the replacement lacks the search text: aab -> abbaa ->
      // bbaabaa -> ..., each round rebuilding "aab" further right.
      {"aab", "ab", "bbaa", "abbaa"},
  };
  for (const Case& c : cases) EXPECT_EQ(ALLTRANS(c.text, c.search, c.replace), c.expected) << c.text;
}

// The resumed scan must find the same leftmost occurrence as a search from the
// start: every short text over {a, b} against a set of pairs that settle.
TEST(AllTrans, AgreesWithTheStatedLoop) {
  const char* pairs[][2] = {{"ab", "b"},   {"aa", "a"},   {"ab", "ba"},  {"aba", "b"},  {"bab", "a"},
                            {"ab", "bba"}, {"aab", "ba"}, {"ba", "aab"}, {"abb", "ba"}, {"a", ""}};
  for (auto& pair : pairs) {
    for (int len = 0; len <= 9; ++len) {
      for (int bits = 0; bits < (1 << len); ++bits) {
        std::string text;
        for (int i = 0; i < len; ++i) text += (bits >> i) & 1 ? 'b' : 'a';
        auto expected = naiveAllTrans(text, pair[0], pair[1], 5000);
        if (!expected) continue;
        EXPECT_EQ(ALLTRANS(text, pair[0], pair[1]), *expected) << text << " " << pair[0] << "->" << pair[1];
      }
    }
  }
}

struct DivCase {
  const char* text;
  std::optional<long> len1, len2;
  Lines expected;
};

TEST(DivStr, Cases) {
  const DivCase cases[] = {
      {"alpha beta gamma", 10, std::nullopt, {"alpha beta", "gamma     "}},
      {"abcdefghijkl", 5, std::nullopt, {"abcde", "fghij", "kl   "}},
      {"one two", 20, std::nullopt, {"one                 ", "two                 "}},
      {"aa bb cc dd", 5, 3, {"aa bb", "cc ", "dd "}},
      // The first width defaults to the text's length; the last part still breaks.
      {"alpha beta", std::nullopt, std::nullopt, {"alpha     ", "beta      "}},
      // A space just past the width ends a full line; leading blanks go.
      {"abcde fgh", 5, std::nullopt, {"abcde", "fgh  "}},
      {"ab  \t cd", 3, std::nullopt, {"ab ", "cd "}},
      {"", 5, std::nullopt, {}},
      {"", std::nullopt, std::nullopt, {}},
      // Widths below 1 take the rest as one line instead of looping.
      {"abc def", 0, std::nullopt, {"abc def"}},
      {"abc def", -4, std::nullopt, {"abc def"}},
      {"abc def ghi", 3, 0, {"abc", "def ghi"}},
      {"", 0, std::nullopt, {}},
  };
  for (const DivCase& c : cases) EXPECT_EQ(DIVSTR(c.text, c.len1, c.len2), c.expected) << c.text;
}

TEST(DivStr2, Cases) {
  struct Case {
    DivCase div;
    long numLines;
  } cases[] = {
      {{"alpha beta gamma", 10, 10, {"alpha ", "beta ", "gamma     "}}, 0},
      {{"alpha beta gamma", 10, 10, {"alpha     ", "beta      ", "gamma     ", "          "}}, 4},
      // Lines past NUMSTR stay as split.
      {{"alpha beta gamma", 10, 10, {"alpha     ", "beta ", "gamma     "}}, 1},
      // A word ending exactly at the width moves to the next line.
      {{"abc def", 7, std::nullopt, {"abc ", "def    "}}, 0},
      {{"abcdefghij", 4, std::nullopt, {"abcd", "efgh", "ij  "}}, 0},
      // The break is looked for from the width down, not one past it.
      {{"aa bb cc dd", 5, 3, {"aa ", "bb ", "cc ", "dd "}}, 0},
      {{"aa bb cc dd", 6, 3, {"aa bb ", "cc ", "dd "}}, 0},
      {{"aa bb cc dd", 5, 3, {"aa   ", "bb ", "cc ", "dd ", "   "}}, 5},
      {{"", 5, std::nullopt, {}}, 0},
      {{"", 5, 3, {"     ", "   "}}, 2},
      {{"", std::nullopt, std::nullopt, {"", ""}}, 2},
      // Widths below 1: the rest as one line, not cut away by the padding.
      {{"abc def", 0, std::nullopt, {"abc def"}}, 0},
      {{"abc def", -1, std::nullopt, {"abc def", ""}}, 2},
      {{"abc def ghi", 4, 0, {"abc ", "def ghi"}}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DIVSTR2(c.div.text, c.div.len1, c.div.len2, c.numLines), c.div.expected)
        << c.div.text << " / " << c.numLines;
}

TEST(Center, RealResult) {
  EXPECT_EQ(CENTER(0, 79, "abc"), 39);
  EXPECT_EQ(CENTER(10, 70, "abcd"), 39);
  EXPECT_EQ(CENTER(0, 80, "abc"), 39.5);
  EXPECT_EQ(CENTER(0, 10, "a very long text"), -2);
}

TEST(NumPos, FirstDigit) {
  EXPECT_EQ(NUMPOS("abc123"), 4);
  EXPECT_EQ(NUMPOS("9"), 1);
  EXPECT_EQ(NUMPOS("abc"), 0);
  EXPECT_EQ(NUMPOS(""), 0);
}

class PrepDate : public test::WithRuntime {
 protected:
  void SetUp() override {
    settings().set(Setting::DateFormat, Value("dd.mm.yy"));
    ValueList names;
    for (const char* n : {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь",
                          "ноябрь", "декабрь"})
      names.emplace_back(cp(n));
    memvars().declarePublic("MONTHES", Value::makeList(names));
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  }
  static std::string words(Date d) { return toUtf8(PREPDATE(d)); }
};

TEST_F(PrepDate, MonthInTheGenitive) {
  EXPECT_EQ(words(makeDate(1999, 3, 5)), " 5 марта  1999 г.");
  EXPECT_EQ(words(makeDate(2001, 8, 15)), "15 августа  2001 г.");
  EXPECT_EQ(words(makeDate(2000, 5, 21)), "21 мая  2000 г.");
  EXPECT_EQ(words(makeDate(2000, 1, 31)), "31 января  2000 г.");
  EXPECT_EQ(words(makeDate(2024, 12, 1)), " 1 декабря  2024 г.");
  EXPECT_EQ(PREPDATE(Date{}), "");
}

TEST_F(PrepDate, NamesAreTrimmedAndKeepTheirCase) {
  Value months = *memvars().find("MONTHES");
  (*months.list())[2] = Value(cp("  МАРТ "));
  EXPECT_EQ(words(makeDate(1999, 3, 5)), " 5 МАРТа  1999 г.");
}

TEST_F(PrepDate, BlankDateUnderEitherRunFormat) {
  settings().set(Setting::DateFormat, Value("dd.mm.yyyy"));
  EXPECT_EQ(PREPDATE(Date{}), "");
  EXPECT_EQ(words(makeDate(1999, 3, 5)), " 5 марта  1999 г.");
}

TEST_F(PrepDate, WithoutUsableMonthNamesTheArgumentErrorIsRaised) {
  // The start format shows a blank date as "  /  /  ": not blank here, so the
  // month 0 is looked up.
  settings().set(Setting::DateFormat, Value("mm/dd/yy"));
  EXPECT_THROW(PREPDATE(Date{}), ProgramExit);
  settings().set(Setting::DateFormat, Value("dd.mm.yy"));

  ValueList eleven(11, Value(cp("май")));
  EXPECT_THROW(PREPDATE(makeDate(2000, 12, 1), Value::makeList(eleven)), ProgramExit);
  EXPECT_THROW(PREPDATE(makeDate(2000, 5, 1), Value::makeList({Value(), Value(), Value(), Value(), Value()})),
               ProgramExit);
  EXPECT_THROW(PREPDATE(makeDate(2000, 5, 1), Value(cp("май"))), ProgramExit);
  memvars().clear();
  EXPECT_THROW(PREPDATE(makeDate(2000, 5, 1)), ProgramExit);
  EXPECT_EQ(PREPDATE(Date{}), "");  // a blank date needs no names
}

TEST(AddBackslash, Cases) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {{"  C:\\DATA ", "C:\\DATA\\"},
               {"C:\\DATA\\", "C:\\DATA\\"},
               {"C:", "C:\\"},
               {"", ""},
               {" \t ", ""},
               {"\\", "\\"}};
  for (const Case& c : cases) EXPECT_EQ(ADDBACKSLA(c.path), c.expected) << c.path;
}

// The rows whose two layouts differ, with the letters as they are written.
TEST(AltKey, RowsThatDifferBetweenLayouts) {
  struct Row {
    int alt;
    char lat;
    const char* rus;
  } rows[] = {{296, '\'', "э"}, {307, ',', "б"}, {308, '.', "ю"}, {295, ';', "ж"}, {282, '[', "х"}, {283, ']', "["},
              {297, '`', "ъ"},  {286, 'a', "ф"}, {304, 'b', "и"}, {302, 'c', "с"}, {288, 'd', "в"}, {274, 'e', "у"},
              {289, 'f', "а"},  {290, 'g', "п"}, {291, 'h', "р"}, {279, 'i', "ш"}, {292, 'j', "о"}, {293, 'k', "л"},
              {294, 'l', "д"},  {306, 'm', "ь"}, {305, 'n', "т"}, {280, 'o', "щ"}, {281, 'p', "з"}, {272, 'q', "й"},
              {275, 'r', "к"},  {287, 's', "ы"}, {276, 't', "е"}, {278, 'u', "г"}, {303, 'v', "м"}, {273, 'w', "ц"},
              {301, 'x', "ч"},  {277, 'y', "н"}, {300, 'z', "я"}};
  for (const Row& r : rows) {
    EXPECT_EQ(ALTKEY(r.alt, true), static_cast<unsigned char>(r.lat)) << r.alt;
    EXPECT_EQ(ALTKEY(r.alt, false), static_cast<unsigned char>(cp(r.rus)[0])) << r.alt;
    EXPECT_EQ(ALTKEY(r.alt), ALTKEY(r.alt, false)) << r.alt;
  }
}

TEST(AltKey, SameInBothLayoutsAndUnknownCodes) {
  struct Row {
    int alt;
    int code;
  } rows[] = {{376, '1'},
              {385, '0'},
              {384, '9'},
              {386, '-'},
              {309, '/'},
              {387, '='},
              {299, '\\'},
              // Not in the table: unchanged.
              {65, 65},
              {271, 271},
              {388, 388},
              {0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(ALTKEY(r.alt, true), r.code) << r.alt;
    EXPECT_EQ(ALTKEY(r.alt, false), r.code) << r.alt;
  }
}

TEST(IsAltKey, FromAltQ) {
  EXPECT_TRUE(ISALTKEY(272));
  EXPECT_TRUE(ISALTKEY(387));
  EXPECT_FALSE(ISALTKEY(271));
  EXPECT_FALSE(ISALTKEY(65));
}

}  // namespace
}  // namespace quern
