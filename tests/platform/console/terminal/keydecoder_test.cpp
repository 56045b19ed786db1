// The key decoder is a pure function of bytes: a table of sequences from the
// terminals people use, and the lone Esc on a fake clock.
#include "platform/console/terminal/keydecoder.h"

#include <gtest/gtest.h>

#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"

namespace quern {
namespace {

struct Case {
  const char* bytes;
  int code;       // expected key code
  size_t length;  // bytes the key takes
  uint8_t ch;     // direct read: character code
  uint8_t scan;   // direct read: scan code
};

TEST(KeyDecoder, DecodesTheSequencesOfCommonTerminals) {
  const Case cases[] = {
      // Characters, with the scan codes of their keys.
      {"a", 'a', 1, 'a', 0x1E},
      {"Q", 'Q', 1, 'Q', 0x10},
      {"+", '+', 1, '+', 0x0D},
      {" ", key::kSpace, 1, ' ', 0x39},
      {"\r", key::kEnter, 1, 13, 0x1C},
      {"\t", key::kTab, 1, 9, 0x0F},
      {"\x7f", key::kBackspace, 1, 8, 0x0E},
      {"\x08", key::kBackspace, 1, 8, 0x0E},
      {"\x01", 1, 1, 0, 0x47},  // Ctrl-A shares its code with Home, as on the PC
      // UTF-8 Cyrillic becomes its CP866 byte; the scan code is the key's on the Russian layout.
      {"\xD1\x84", 0xE4, 2, 0xE4, 0x1E},  // ф on the A key
      {"\xD0\x99", 0x89, 2, 0x89, 0x10},  // Й on the Q key
      // Cursor keys: xterm, application mode, rxvt, Linux console.
      {"\x1b[A", key::kUp, 3, 0, 0x48},
      {"\x1b[B", key::kDown, 3, 0, 0x50},
      {"\x1b[C", key::kRight, 3, 0, 0x4D},
      {"\x1b[D", key::kLeft, 3, 0, 0x4B},
      {"\x1bOA", key::kUp, 3, 0, 0x48},
      {"\x1bOD", key::kLeft, 3, 0, 0x4B},
      {"\x1b[H", key::kHome, 3, 0, 0x47},
      {"\x1b[F", key::kEnd, 3, 0, 0x4F},
      {"\x1bOH", key::kHome, 3, 0, 0x47},
      {"\x1b[1~", key::kHome, 4, 0, 0x47},
      {"\x1b[7~", key::kHome, 4, 0, 0x47},
      {"\x1b[4~", key::kEnd, 4, 0, 0x4F},
      {"\x1b[8~", key::kEnd, 4, 0, 0x4F},
      {"\x1b[2~", key::kIns, 4, 0, 0x52},
      {"\x1b[3~", key::kDel, 4, 0, 0x53},
      {"\x1b[5~", key::kPgUp, 4, 0, 0x49},
      {"\x1b[6~", key::kPgDn, 4, 0, 0x51},
      // Ctrl forms: xterm modifiers, rxvt.
      {"\x1b[1;5D", key::kCtrlLeft, 6, 0, 0x73},
      {"\x1b[1;5C", key::kCtrlRight, 6, 0, 0x74},
      {"\x1b[1;5H", key::kCtrlHome, 6, 0, 0x77},
      {"\x1b[1;5F", key::kCtrlEnd, 6, 0, 0x75},
      {"\x1b[5;5~", key::kCtrlPgUp, 6, 0, 0x84},
      {"\x1b[6;5~", key::kCtrlPgDn, 6, 0, 0x76},
      {"\x1b[5^", key::kCtrlPgUp, 4, 0, 0x84},
      {"\x1b[6^", key::kCtrlPgDn, 4, 0, 0x76},
      {"\x1bOd", key::kCtrlLeft, 3, 0, 0x73},
      {"\x1bOc", key::kCtrlRight, 3, 0, 0x74},
      {"\x1b[1;5A", key::kUp, 6, 0, 0x48},     // no Ctrl-Up code: the plain key
      {"\x1b[1;2C", key::kRight, 6, 0, 0x4D},  // Shift is not told apart
      {"\x1b[Z", key::kShiftTab, 3, 0, 0x0F},
      // Function keys.
      {"\x1bOP", key::fn(1), 3, 0, 0x3B},
      {"\x1bOS", key::fn(4), 3, 0, 0x3E},
      {"\x1b[11~", key::fn(1), 5, 0, 0x3B},
      {"\x1b[15~", key::fn(5), 5, 0, 0x3F},
      {"\x1b[17~", key::fn(6), 5, 0, 0x40},
      {"\x1b[21~", key::fn(10), 5, 0, 0x44},
      {"\x1b[[A", key::fn(1), 4, 0, 0x3B},
      {"\x1b[[E", key::fn(5), 4, 0, 0x3F},
      // Alt: Esc before the key; letter case and the Russian layout give the same key.
      {"\x1bq", 272, 2, 0, 0x10},
      {"\x1b"
       "a",
       286, 2, 0, 0x1E},
      {"\x1bZ", 300, 2, 0, 0x2C},
      {"\x1b"
       "1",
       376, 2, 0, 0x78},
      {"\x1b"
       "0",
       385, 2, 0, 0x81},
      {"\x1b-", 386, 2, 0, 0x82},
      {"\x1b=", 387, 2, 0, 0x83},
      {"\x1b'", 296, 2, 0, 0x28},
      {"\x1b\xD1\x84", 286, 3, 0, 0x1E},  // Alt-ф is Alt-A
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    DecodeStep s = decodeKey(c.bytes, false);
    ASSERT_EQ(s.status, DecodeStep::Status::Key);
    EXPECT_EQ(s.key.code, c.code);
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.key.ch, c.ch);
    EXPECT_EQ(s.key.scan, c.scan);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceOnlyUntilTold) {
  // Prefixes that may grow: more bytes are awaited, and taken as they stand once final.
  struct Prefix {
    const char* bytes;
    int finalCode;  // 0: skipped when final
  } cases[] = {
      {"\x1b", key::kEsc},   {"\x1b[", 256 + 0x1A},  // Alt-[
      {"\x1bO", 256 + 0x18},                         // Alt-O
      {"\x1b[1;5", 0},       {"\xD1", 0},            // half a Cyrillic letter
      {"\x1b\xD1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decodeKey(c.bytes, false).status, DecodeStep::Status::NeedMore);
    DecodeStep s = decodeKey(c.bytes, true);
    if (c.finalCode) {
      ASSERT_EQ(s.status, DecodeStep::Status::Key);
      EXPECT_EQ(s.key.code, c.finalCode);
    } else {
      EXPECT_EQ(s.status, DecodeStep::Status::Skip);
      EXPECT_GT(s.length, 0u);
    }
  }
}

TEST(KeyDecoder, SkipsWhatIsNoKey) {
  const char* noise[] = {"\x1b[99~", "\x1b[?1;2c", "\x1b[24~", "\x80", "\x1b!", "\x1b\xE2\x82\xAC" /* Alt-euro */};
  for (const char* b : noise) {
    SCOPED_TRACE(testing::PrintToString(std::string(b)));
    DecodeStep s = decodeKey(b, false);
    EXPECT_EQ(s.status, DecodeStep::Status::Skip);
    EXPECT_EQ(s.length, std::string_view(b).size());
  }
  // A runaway "sequence" does not hold the input forever.
  std::string junk = "\x1b[" + std::string(100, '1');
  DecodeStep s = decodeKey(junk, false);
  EXPECT_EQ(s.status, DecodeStep::Status::Skip);
}

// A character the code page lacks is refused, never turned into another byte,
// and the decoder counts it so the terminal can ring.
TEST(KeyDecoder, RefusesCharactersTheCodePageLacks) {
  for (const char* b : {"\xE2\x82\xAC" /* euro sign */, "\xC3\xA9" /* e acute */, "\xF0\x9F\x98\x80" /* emoji */}) {
    SCOPED_TRACE(testing::PrintToString(std::string(b)));
    DecodeStep s = decodeKey(b, false);
    EXPECT_EQ(s.status, DecodeStep::Status::Refused);
    EXPECT_EQ(s.length, std::string_view(b).size());
  }
  KeyDecoder d;
  d.feed(
      "а"
      "\xE2\x82\xAC"
      "б",
      0);
  std::string typed;
  while (auto k = d.next(0)) typed += static_cast<char>(k->ch);
  EXPECT_EQ(typed, cp("аб"));
  EXPECT_EQ(d.takeRefused(), 1);
  EXPECT_EQ(d.takeRefused(), 0);
}

TEST(KeyDecoder, LoneEscIsReleasedAfterTheTimeout) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  EXPECT_FALSE(d.next(1000));
  EXPECT_FALSE(d.next(1000 + KeyDecoder::kEscTimeoutMs - 1));
  ASSERT_TRUE(d.deadline());
  EXPECT_EQ(*d.deadline(), 1000 + KeyDecoder::kEscTimeoutMs);
  auto k = d.next(1000 + KeyDecoder::kEscTimeoutMs);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, key::kEsc);
  EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStaysOneKey) {
  KeyDecoder d;
  d.feed("\x1b[", 0);
  EXPECT_FALSE(d.next(10));
  d.feed("6;5~x", 20);
  auto k = d.next(20);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, key::kCtrlPgDn);
  k = d.next(20);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, 'x');
  EXPECT_FALSE(d.next(1000));
}

TEST(KeyDecoder, EscThenLetterAfterAPauseAreTwoKeys) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  auto k = d.next(KeyDecoder::kEscTimeoutMs);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, key::kEsc);
  d.feed("a", KeyDecoder::kEscTimeoutMs + 5);
  k = d.next(KeyDecoder::kEscTimeoutMs + 5);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, 'a');
}

TEST(KeyDecoder, TwoEscKeysInARow) {
  KeyDecoder d;
  d.feed("\x1b\x1b", 0);
  auto k = d.next(0);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, key::kEsc);
  EXPECT_FALSE(d.next(0));  // the second may still start a sequence
  k = d.next(KeyDecoder::kEscTimeoutMs);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, key::kEsc);
}

}  // namespace
}  // namespace quern
