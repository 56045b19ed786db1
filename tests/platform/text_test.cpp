/*
 * Checks the text functions and the CP866 conversions against literal results; the Cyrillic cases
 * go through cp() on the way in and toUtf8() on the way out, so they can be written as plain
 * UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {

TEST(Text, SubstrFollowsTheSystemRules) {
  EXPECT_EQ(substr("abcdef", 0, 2), "ab");
  EXPECT_EQ(substr("abcdef", 1, 2), "ab");
  EXPECT_EQ(substr("abcdef", -2), "ef");
  EXPECT_EQ(substr("abcdef", 3, 0), "");
  EXPECT_EQ(substr("abcdef", 3, -1), "");
  EXPECT_EQ(substr("abcdef", 9), "");
  // A start before the text counts as its first character.
  EXPECT_EQ(substr("abc", -9, 2), "ab");
}

TEST(Text, TrimAndEmptiness) {
  // Trailing blanks go but a trailing tab stays, unlike at the front.
  EXPECT_EQ(allTrim(" \t\r\nabc \t  "), "abc \t");
  EXPECT_TRUE(isBlankText(" \t\r\n"));
  EXPECT_TRUE(isBlankText(""));
  EXPECT_FALSE(isBlankText(" x"));
}

TEST(Text, SearchAndComparison) {
  EXPECT_EQ(at("", "abc"), 0);
  EXPECT_EQ(at("c", "abc"), 3);
  // The second text sets the length compared, so swapping the arguments changes the answer.
  EXPECT_TRUE(textEquals("abc", "ab"));
  EXPECT_FALSE(textEquals("ab", "abc"));
  EXPECT_TRUE(textEquals("ab", ""));
}

TEST(Text, CaseCoversCyrillic) {
  EXPECT_EQ(toUtf8(upper(cp("абвгдежзийклмнопрстуфхцчшщъыьэюяё abc"))), "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ ABC");
  EXPECT_EQ(toUtf8(lower(cp("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ ABC"))), "абвгдежзийклмнопрстуфхцчшщъыьэюяё abc");
}

TEST(Cp866, RoundTripsEveryUpperHalfByte) {
  for (int b = 0x80; b < 0x100; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(toCp866(toUtf8(one)), one) << b;
  }
  EXPECT_EQ(screenToUtf8(std::string("\x01\x7f", 2)), "☺⌂");
  EXPECT_EQ(toUtf8(cp("╔═╗")), "╔═╗");
  EXPECT_EQ(toCp866("€"), "?");
}

}  // namespace quern
