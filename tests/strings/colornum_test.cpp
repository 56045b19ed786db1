// COLORNUM: colour pairs to attribute numbers; DECRYPT: its own inverse.
#include <gtest/gtest.h>

#include "strings/strings.h"

namespace quern {
namespace {

// Checks COLORNUM, which turns a foreground/background pair into background index * 16 +
// foreground index, and DECRYPT, which maps a text byte by byte. The names count from 0 to 15 in
// the order listed here, so a bright name is its plain one plus 8. Names outside the list must
// still give a number from 0 to 255.
TEST(Colornum, EveryNameGivesItsIndexAsForegroundAndBackground) {
  const char* names[] = {"N", "B", "G", "BG", "R", "RB", "GR", "W", "N+", "B+", "G+", "BG+", "R+", "RB+", "GR+", "W+"};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(COLORNUM(std::string(names[i]) + "/N"), i);
    EXPECT_EQ(COLORNUM(std::string("N/") + names[i]), i * 16);
  }
}

// GR+/R is 4 * 16 + 14 = 78. A bright background goes past 127: W/B+ is 9 * 16 + 7 = 151.
TEST(Colornum, PairsInAnyLetterCaseAndBrightBackgrounds) {
  struct Case {
    const char* pair;
    int attr;
  } cases[] = {
      {"W/B", 23},   {"GR+/R", 78},    {"N/W", 112},   {"w+/b", 31}, {"N/N", 0},
      {"W/B+", 151}, {"gr+/rb+", 222}, {"W+/W+", 255}, {"BG/N ", 3}, {"W /B", 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(COLORNUM(c.pair), c.attr);
  }
}

// Without a slash the background is 0, so an empty text differs from "/", where both halves are
// unknown.
TEST(Colornum, NamesOutsideTheListGiveADefinedAttribute) {
  struct Case {
    const char* pair;
    int attr;
  } cases[] = {
      {"X/B", 0x10 + kUnknownForeground},
      {"W/Q", kUnknownBackground * 16 + 7},
      {"/", kUnknownBackground * 16 + kUnknownForeground},
      {"", kUnknownForeground},
      {"W+", 15},                          // no "/": the foreground on black
      {"+/B", 0x10 + kUnknownForeground},  // found only in the middle of a slot
      {" W/B", 0x10 + kUnknownForeground},
      {"W/ B", kUnknownBackground * 16 + 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair);
    int attr = COLORNUM(c.pair);
    EXPECT_EQ(attr, c.attr);
    EXPECT_GE(attr, 0);
    EXPECT_LE(attr, 255);
  }
}

TEST(Decrypt, TwiceGivesTheTextBackAndKeepsTheLength) {
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  for (const std::string& s : {std::string(), std::string("A"), every, std::string("\xB0\xB1\xB2\xDB")}) {
    std::string once = DECRYPT(s);
    EXPECT_EQ(once.size(), s.size());
    EXPECT_EQ(DECRYPT(once), s);
  }
  // A byte c becomes key - c modulo 256, so a second pass gives key - (key - c) = c.
  EXPECT_EQ(DECRYPT("A"), std::string(1, static_cast<char>(kDecryptKey - 'A')));
}

}  // namespace
}  // namespace quern
