// The memo line splitter: line breaks, tabs, word wrap and cutting.
#include "platform/core/memolines.h"

#include <gtest/gtest.h>

namespace quern {
namespace {

struct Case {
  const char* name;
  std::string text;
  // Width, tab size and word wrap, in that order. With tab size 3, a tab after "a" fills up to
  // column 3, and one after "abc" goes on to column 6.
  MemoFormat format;
  // With width 8, "one two three" breaks after the blank in the eighth place, and that blank is
  // dropped, leaving "one two".
  std::vector<std::string> lines;  // as memoLines gives them; memoLine pads them to the width
};

TEST(MemoLines, SplitsIntoDisplayLines) {
  const Case cases[] = {
      {"empty text", "", {5, 3, true}, {}},
      {"one short line", "ab", {5, 3, true}, {"ab"}},
      {"blanks at the end of an unbroken line stay", "ab  \r\nc", {5, 3, true}, {"ab  ", "c"}},
      {"CR LF, LF and CR end lines", "a\r\nb\nc\rd", {5, 3, true}, {"a", "b", "c", "d"}},
      {"a break at the end adds no line", "a\r\n", {5, 3, true}, {"a"}},
      {"empty lines between breaks", "a\r\n\r\nb", {5, 3, true}, {"a", "", "b"}},
      {"exactly the width", "abcde", {5, 3, true}, {"abcde"}},
      {"wraps after the last blank that fits", "one two three", {8, 3, true}, {"one two", "three"}},
      {"blanks at the break are dropped", "abcd    efgh", {5, 3, true}, {"abcd", "efgh"}},
      {"a blank right after the width", "abcde fg", {5, 3, true}, {"abcde", "fg"}},
      {"a word longer than the width is cut", "abcdefghijk", {4, 3, true}, {"abcd", "efgh", "ijk"}},
      {"leading blanks are kept", "  ab cd", {5, 3, true}, {"  ab", "cd"}},
      {"a long word after leading blanks", "  abcdefg", {5, 3, true}, {"  abc", "defg"}},
      {"a wrapped line then a break", "abcd efgh\r\nij", {4, 3, true}, {"abcd", "efgh", "ij"}},
      {"tabs go to the next multiple of three", "a\tb\tc", {9, 3, true}, {"a  b  c"}},
      {"a tab at a stop moves a whole width", "abc\td", {9, 3, true}, {"abc   d"}},
      {"tab width four", "\tx", {9, 4, true}, {"    x"}},
      {"a tab wider than the line wraps", "ab\tcd", {3, 3, true}, {"ab", "cd"}},
      {"without wrap the rest is not shown", "abcdefg hij\r\nk", {4, 3, false}, {"abcd", "k"}},
      {"width below 1 gives no lines", "abc", {0, 3, true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(memoLines(c.text, c.format), c.lines);
    EXPECT_EQ(memoLineCount(c.text, c.format), static_cast<long>(c.lines.size()));
    // An empty list, as for empty text or width 0, skips these checks, so the padding below is not
    // computed for a width of 0.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const std::string& l = c.lines[i];
      // memoLine counts from 1, hence the added one. The padding relies on no expected line being
      // longer than the width, because the unsigned subtraction would wrap to a huge count.
      EXPECT_EQ(memoLine(c.text, static_cast<long>(i) + 1, c.format),
                l + std::string(static_cast<size_t>(c.format.width) - l.size(), ' '));
    }
  }
}

// The user's own breaks, as the memo lines and the text editor both take them.
TEST(MemoLines, HardLinesEndAtEveryKindOfBreak) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(hardLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  // memoLines differs here: it gives just "a" for the same text.
  EXPECT_EQ(hardLines("a\r\n"), (Lines{"a", ""})) << "a break at the end starts an empty line";
  // The breaks are LF, CR and CR LF; three breaks separate four empty lines.
  EXPECT_EQ(hardLines("\n\r\r\n"), (Lines{"", "", "", ""})) << "LF CR is two breaks, CR LF one";
  // Empty text still has one hard line, while memoLines gives none for it.
  EXPECT_EQ(hardLines(""), (Lines{""}));
}

TEST(MemoLines, LinesPastTheEndAreBlank) {
  MemoFormat f{6, 3, true};
  EXPECT_EQ(memoLine("ab", 2, f), "      ");
  EXPECT_EQ(memoLine("ab", 0, f), "      ");
  EXPECT_EQ(memoLine("ab", -1, f), "      ");
}

}  // namespace
}  // namespace quern
