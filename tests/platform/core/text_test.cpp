/*
 * Checks the string helpers and the conversions between UTF-8 and CP866. The helper tests fix the
 * positions, which count from 1, and the cases where the two ends or the two arguments are treated
 * differently. The conversion tests go both ways through the code page and compare the result with
 * known bytes. They also follow a character without a CP866 byte down each path: toCp866 puts a
 * question mark, toCp866Exact and cp866ByteOf return nothing, and fromUtf8 throws an error that
 * names the place.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include "platform/core/cp866.h"

namespace quern {

// Start 0 acts like 1, and a negative start counts from the end, so -2 in "abcdef" begins at "e".
// A start too far back, such as -9 in "abc", begins at the first character. Without a count the
// rest is taken.
TEST(Text, SubstrFollowsTheSystemRules) {
  EXPECT_EQ(substr("abcdef", 0, 2), "ab");
  EXPECT_EQ(substr("abcdef", 1, 2), "ab");
  EXPECT_EQ(substr("abcdef", -2), "ef");
  EXPECT_EQ(substr("abcdef", 3, 0), "");
  EXPECT_EQ(substr("abcdef", 3, -1), "");
  EXPECT_EQ(substr("abcdef", 9), "");
  EXPECT_EQ(substr("abc", -9, 2), "ab");
}

TEST(Text, TrimAndEmptiness) {
  // The two ends differ: tabs and line breaks go from the front, but only spaces go from the back,
  // so trimming stops at the last tab.
  EXPECT_EQ(allTrim(" \t\r\nabc \t  "), "abc \t");
  EXPECT_TRUE(isBlankText(" \t\r\n"));
  EXPECT_TRUE(isBlankText(""));
  EXPECT_FALSE(isBlankText(" x"));
}

TEST(Text, SearchAndComparison) {
  // An empty search text counts as not found, which is 0.
  EXPECT_EQ(at("", "abc"), 0);
  EXPECT_EQ(at("c", "abc"), 3);
  // Only as many characters as the second text has are compared, so the order of the arguments
  // matters and an empty second text equals anything.
  EXPECT_TRUE(textEquals("abc", "ab"));
  EXPECT_FALSE(textEquals("ab", "abc"));
  EXPECT_TRUE(textEquals("ab", ""));
}

TEST(Text, NameFitsItsColumnOrKeepsItsEndBehindTheCut) {
  EXPECT_EQ(fitKeepingEnd("TEST.DBF", 12), "TEST.DBF    ");
  EXPECT_EQ(fitKeepingEnd("dbase_f5.dbf", 12), "dbase_f5.dbf") << "a name that just fits is whole";
  // The cut takes 3 of the 12 places and the last 9 characters fill the rest. With the
  // one-character cut below, 11 characters remain.
  EXPECT_EQ(fitKeepingEnd("cbrf_122019N1.dbf", 12), "...019N1.dbf");
  EXPECT_EQ(fitKeepingEnd("cbrf_122019N1.dbf", 12, ">"), ">22019N1.dbf");
  EXPECT_EQ(fitKeepingEnd("abcdef", 2), "..") << "a column narrower than the cut shows the cut alone";
  EXPECT_EQ(fitKeepingEnd("abc", 0), "");
}

// No single offset covers the alphabet: а (0xA0) goes to 0x80, р (0xE0) to 0x90, and ё (0xF1) to
// 0xF0. The whole alphabet is therefore tried in both directions.
TEST(Text, CaseCoversCyrillic) {
  EXPECT_EQ(toUtf8(upper(cp("абвгдежзийклмнопрстуфхцчшщъыьэюяё abc"))), "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ ABC");
  EXPECT_EQ(toUtf8(lower(cp("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ ABC"))), "абвгдежзийклмнопрстуфхцчшщъыьэюяё abc");
}

TEST(Cp866, RoundTripsEveryUpperHalfByte) {
  // The counter is an int because an unsigned char would wrap to 0 before reaching 0x100, and the
  // loop would not end.
  for (int b = 0x80; b < 0x100; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(toCp866(toUtf8(one)), one) << b;
  }
  EXPECT_EQ(screenToUtf8(std::string("\x01\x7f", 2)), "☺⌂");
  EXPECT_EQ(toUtf8(cp("╔═╗")), "╔═╗");
  EXPECT_EQ(toCp866("€"), "?");
  // Input that must not change is refused whole instead.
  EXPECT_EQ(toCp866Exact("Ёж?"), cp("Ёж?"));
  // The refusal is an empty result, so it cannot be confused with a question mark that was in the
  // text already, as in the line above.
  EXPECT_FALSE(toCp866Exact("Ёж€"));
  EXPECT_FALSE(toCp866Exact("\xD0"));
}

TEST(Cp866, ProgramTextsAreConvertedOrRefusedWithTheCharacterNamed) {
  // The literal is converted while the test compiles, to the bytes the run-time conversion gives.
  EXPECT_EQ("Склад ╔═╗ №5\n"_cp, cp("Склад ╔═╗ №5\n"));
  EXPECT_EQ(""_cp, "");
  static_assert(cp866Glyph(0x80) == U'А' && cp866Glyph(0xFC) == U'№');
  EXPECT_EQ(fromUtf8("Ёж ☺"), "\xF0\xA6 \x01");
  const struct {
    const char* text;
    // Counts bytes, not characters: four Cyrillic letters take 8 bytes, the blank and the 5 take
    // two more, so the euro sign is at 10.
    size_t position;
    // Zero when the bytes are malformed, as there is no character to name.
    char32_t character;
    const char* message;
  } refused[] = {
      {"Цена 5€", 10, U'€', "the character € (U+20AC) is not in code page 866 at byte 10"},
      {"ab\xD0", 2, 0, "malformed UTF-8 at byte 2"},
      {"\xFF", 0, 0, "malformed UTF-8 at byte 0"},
      {"é", 0, U'é', "the character é (U+00E9) is not in code page 866 at byte 0"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    try {
      fromUtf8(r.text);
      // The checks are in the handler, so without this line a text that was converted after all
      // would pass unnoticed.
      ADD_FAILURE() << "converted";
    } catch (const EncodingError& e) {
      EXPECT_EQ(e.position(), r.position);
      EXPECT_EQ(e.character(), r.character);
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

// Byte and code point pairs of the published code page, one from each region
// the table is built of, so that a table wrong in the same way both ways fails.
struct GlyphPair {
  unsigned char byte;
  char32_t glyph;
};

constexpr GlyphPair kKnownPairs[] = {
    {0x80, U'А'}, {0x8F, U'П'},   {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xE0, U'р'}, {0xEF, U'я'}, {0xF0, U'Ё'},
    {0xF1, U'ё'}, {0xF2, U'Є'},   {0xF5, U'ї'}, {0xF7, U'ў'}, {0xF8, U'°'}, {0xFA, U'·'}, {0xFB, U'√'}, {0xFC, U'№'},
    {0xFE, U'■'}, {0xFF, 0x00A0}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xB4, U'┤'}, {0xBA, U'║'},
    {0xBB, U'╗'}, {0xBC, U'╝'},   {0xBF, U'┐'}, {0xC0, U'└'}, {0xC4, U'─'}, {0xC5, U'┼'}, {0xC8, U'╚'}, {0xC9, U'╔'},
    {0xCD, U'═'}, {0xCE, U'╬'},   {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDD, U'▌'}, {0xDE, U'▐'},
    {0xDF, U'▀'}, {0x01, U'☺'},   {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'}, {0x0F, U'☼'},
    {0x10, U'►'}, {0x11, U'◄'},   {0x14, U'¶'}, {0x15, U'§'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'},
    {0x1C, U'∟'}, {0x1E, U'▲'},   {0x1F, U'▼'}, {0x7F, U'⌂'},
};

TEST(Cp866, KnownBytesShowTheirGlyphsAndGlyphsGiveTheirBytes) {
  for (const GlyphPair& p : kKnownPairs) {
    // The cast makes the stream print a number; an unsigned char would be printed as a character.
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int(p.byte));
    EXPECT_EQ(cp866Glyph(p.byte), p.glyph);
    EXPECT_EQ(screenToUtf8(std::string(1, static_cast<char>(p.byte))), encodeUtf8(p.glyph));
    EXPECT_EQ(toCp866(encodeUtf8(p.glyph)), std::string(1, static_cast<char>(p.byte)));
  }
  // Not in the table of pairs, because the way back differs: a blank becomes byte 0x20, not 0.
  EXPECT_EQ(cp866Glyph(0x00), U' ') << "the NUL cell shows blank";
  EXPECT_EQ(toUtf8("\x0D\x0A\x09"), "\r\n\t") << "plain text keeps its control codes";
  // The expected text is split after \xFC because a hex escape takes in all hex digits that
  // follow, and the 1 would become part of it.
  EXPECT_EQ(cp("Ёлка №1"),
            "\xF0\xAB\xAA\xA0 \xFC"
            "1");
}

// The viewers' one decision per file: UTF-8 text, or CP866 bytes as they are.
TEST(Cp866, TellsUtf8TextFromCp866Bytes) {
  struct Case {
    const char* title;
    std::string bytes;
    // Forgives only an unfinished character at the very end. A final 0xD0 passes with it and fails
    // without it, while a lead byte followed by "a" fails either way.
    bool mayBeCut;
    bool utf8;
  };
  const Case cases[] = {
      {"Cyrillic in UTF-8", "Привет, мир\n", false, true},
      {"the same text in CP866", cp("Привет, мир\n"), false, false},
      {"ASCII alone needs no decoding", "plain text\n", false, false},
      {"box drawing and other three-byte characters", "┌─┐ € №", false, true},
      {"an overlong form of '/'", "ok \xC0\xAF", false, false},
      {"a surrogate", "ok \xED\xA0\x80", false, false},
      {"past U+10FFFF", "ok \xF4\x90\x80\x80", false, false},
      {"a lone continuation byte", "Привет \x80", false, false},
      {"cut at the end of a piece of a longer file", "Привет \xD0", true, true},
      {"cut at the end of the whole file", "Привет \xD0", false, false},
      {"a three-byte character cut after two", "Привет \xE2\x94", true, true},
      {"a cut lead byte followed by ASCII is malformed",
       "Привет \xE2"
       "a",
       true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(looksLikeUtf8(c.bytes, c.mayBeCut), c.utf8) << c.title;
  EXPECT_EQ(cp866ByteOf(U'Ж'), '\x86');
  EXPECT_EQ(cp866ByteOf(U'№'), '\xFC');
  EXPECT_EQ(cp866ByteOf(U'€'), std::nullopt) << "no glyph in the code page";
  EXPECT_EQ(cp866ByteOf(U'☺'), '\x01') << "the screen's glyph of a control code";
  // Excluding the control glyphs refuses ☺, whose byte 0x01 would act as a control code in plain
  // text.
  EXPECT_EQ(cp866ByteOf(U'☺', ControlGlyphs::kExcluded), std::nullopt);
  EXPECT_EQ(cp866ByteOf(U'°', ControlGlyphs::kExcluded), '\xF8') << "the upper half's glyphs stay";
}

}  // namespace quern
