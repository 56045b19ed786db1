// Table texts in the code page their header names, to the CP866 screen and to UTF-8.
#include "platform/core/codepages.h"

#include <gtest/gtest.h>

#include "platform/core/cp866.h"

namespace quern {
namespace {

struct Case {
  const char* name;
  // The header byte that selects the code page. Both 0x00 and 0x26 are read as CP866 here, as 0x65
  // is.
  uint8_t mark;
  std::string bytes;
  // A ■ marks a character that CP866 cannot show, while the UTF-8 result keeps it: byte 0x88 under
  // mark 0xC9 gives ■ here and € there. A byte with no meaning in its own code page becomes U+FFFD
  // in UTF-8.
  const char* screen;  // the CP866 result, shown as UTF-8 glyphs
  const char* utf8;
};

TEST(CodePages, TextsToTheScreenAndToUtf8) {
  const Case cases[] = {
      {"cp866_as_is", 0x65, cp("Привет, мир"), "Привет, мир", "Привет, мир"},
      {"cp866_other_mark", 0x26, cp("Ёлка ░"), "Ёлка ░", "Ёлка ░"},
      {"no_mark_is_the_systems_own", 0x00, cp("Склад"), "Склад", "Склад"},
      {"cp1251_cyrillic", 0xC9, "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8", "Привет Ёё", "Привет Ёё"},
      {"cp1251_euro_has_no_glyph", 0xC9, "5\x88", "5■", "5€"},
      {"cp1251_undefined_byte", 0xC9, "a\x98", "a■", "a\xEF\xBF\xBD"},
      {"cp437_box_and_accent", 0x01, "\xC4\xB3\x82", "─│■", "─│é"},
      {"cp850_accent", 0x02, "caf\x82", "caf■", "café"},
      {"cp1252_accent", 0x03, "caf\xE9", "caf■", "café"},
      {"cp1252_degree", 0x03, "20\xB0", "20°", "20°"},
      {"cp1252_pilcrow_is_a_control_codes_glyph_only", 0x03, "\xB6 \xA7", "■ ■", "¶ §"},
      {"unknown_mark_upper_half", 0x7B, "ab\x82\xA0", "ab■■", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"ascii_everywhere", 0x7B, "plain 1-2", "plain 1-2", "plain 1-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is CP866 bytes, so it is turned into UTF-8 before it is compared with the glyphs
    // in the table.
    EXPECT_EQ(toUtf8(tableTextToCp866(c.mark, c.bytes)), c.screen);
    EXPECT_EQ(tableTextToUtf8(c.mark, c.bytes), c.utf8);
  }
  EXPECT_EQ(codePageOfMark(0xC9), 1251);
  EXPECT_EQ(codePageOfMark(0x65), 866);
  EXPECT_EQ(codePageOfMark(0x01), 437);
  // Zero means an unknown mark. Its texts keep their ASCII, and each upper half byte is replaced.
  EXPECT_EQ(codePageOfMark(0x7B), 0);
}

}  // namespace
}  // namespace quern
