// The keyboard service over a scripted person, the key list of quern-demo, and
// the speaker's recording.
#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/console/speaker.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"

namespace quern {
namespace {

std::vector<KeyPress> keys(std::initializer_list<int> codes) {
  std::vector<KeyPress> out;
  for (int c : codes) out.push_back(keyPressOf(c));
  return out;
}

// A keyboard of its own for each test, so no state leaks between them.
struct Fixture : testing::Test {
  Keyboard kb;
};

using KeyboardService = Fixture;

// Both look and wait take the key they return, so after 'a' and Enter the type-ahead is empty, and
// the next wait goes on to the source.
TEST_F(KeyboardService, TypeAheadComesFirstAndLastKeyFollows) {
  ScriptedKeys person(keys({'x'}));
  kb.setSource(&person);
  kb.push('a');
  kb.push(key::kEnter);
  EXPECT_TRUE(kb.pending());
  EXPECT_EQ(kb.look(), 'a');
  EXPECT_EQ(kb.last(), 'a');
  EXPECT_EQ(kb.wait(), key::kEnter);
  EXPECT_FALSE(kb.pending());  // the person types only when asked
  EXPECT_EQ(kb.wait(), 'x');
  EXPECT_EQ(kb.last(), 'x');
}

// clear empties the keyboard's own queue and leaves the source alone, so '1' and '2' are still
// delivered.
TEST_F(KeyboardService, EmptyingTheTypeAheadDropsNoListedKey) {
  ScriptedKeys person(keys({'1', '2'}));
  kb.setSource(&person);
  kb.push('z');
  kb.clear();
  EXPECT_EQ(kb.wait(), '1');
  kb.clear();
  EXPECT_EQ(kb.look(), '2');
}

TEST_F(KeyboardService, AfterTheListEveryWaitGetsEscThenTheRunStops) {
  // The 3 allows three Esc presses after the list. One look and two waits use them up, and the
  // wait after that throws ProgramExit.
  ScriptedKeys person(keys({'q'}), 3);
  kb.setSource(&person);
  EXPECT_EQ(kb.wait(), 'q');
  EXPECT_EQ(kb.look(), key::kEsc);
  EXPECT_EQ(kb.wait(), key::kEsc);
  EXPECT_EQ(kb.wait(), key::kEsc);
  try {
    kb.wait();
    FAIL() << "the fourth Esc must stop the run";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 3);
  }
}

// readDirect goes straight to the source, past the queued 'b', and hands back the whole key press.
// F10 has no character, so ch is 0 and the scan code tells which key it was.
TEST_F(KeyboardService, DirectReadBypassesTheTypeAheadAndKeepsTheLastKey) {
  ScriptedKeys person({*keyByName("F10"), *keyByName("Ctrl-PgUp")});
  kb.setSource(&person);
  kb.push('a');
  EXPECT_EQ(kb.wait(), 'a');
  kb.push('b');
  KeyPress k = kb.readDirect();
  EXPECT_EQ(k.ch, 0);
  EXPECT_EQ(k.scan, 0x44);
  EXPECT_EQ(kb.last(), 'a');
  EXPECT_EQ(kb.readDirect().scan, 0x84);
  EXPECT_EQ(kb.wait(), 'b');  // still waiting in the type-ahead
}

// A source with nothing typed: looking returns 0 at once.
struct Idle : KeySource {
  KeyPress wait() override { return keyPressOf('w'); }
  std::optional<KeyPress> look() override { return std::nullopt; }
  bool pending() override { return false; }
};

TEST_F(KeyboardService, LookingWithoutAKeyGivesZero) {
  Idle idle;
  kb.setSource(&idle);
  EXPECT_EQ(kb.look(), 0);
  // No key was read, so the last key is still the 0 it started with.
  EXPECT_EQ(kb.last(), 0);
  EXPECT_EQ(kb.wait(), 'w');
}

TEST_F(KeyboardService, WhenKeysRunOutRunsOnceAtTheFirstWaitPastTheList) {
  ScriptedKeys person(keys({'a', 'b'}));
  int ran = 0;
  int lastBefore = 0;
  // Wraps another source and runs the callback when a wait finds the list used up. The callback
  // reads the last key to prove the order: it sees 'b', not the Esc that the wait then returns.
  WhenKeysRunOut source(person, [&] {
    ++ran;
    lastBefore = kb.last();
  });
  kb.setSource(&source);
  EXPECT_EQ(kb.wait(), 'a');
  EXPECT_EQ(kb.look(), 'b');
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(kb.wait(), key::kEsc);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(lastBefore, 'b') << "run before the wait is answered";
  kb.wait();
  source.runOut();  // at the program's end: it ran already
  EXPECT_EQ(ran, 1);

  ScriptedKeys quick(keys({'x'}));
  // Shares the counter with the first source, so it goes from 1 to 2 when this one runs its
  // callback.
  WhenKeysRunOut never(quick, [&] { ++ran; });
  kb.setSource(&never);
  EXPECT_EQ(kb.wait(), 'x');
  EXPECT_EQ(kb.look(), key::kEsc);
  EXPECT_EQ(ran, 1) << "looking past the list is no wait";
  never.runOut();
  never.runOut();
  EXPECT_EQ(ran, 2) << "a program that never waited past the list runs it at its end, once";
}

// Codes run from -9 to 511, and 0 stands for no key. 13.5 must not be cut to 13, and 4294967309 is
// 2^32 + 13, which would pass for Enter if it were narrowed to 32 bits.
TEST(KeyCodes, AValueIsAKeyCodeOnlyWhenWholeAndWithinTheCodes) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    Value v;
    int code;
  } cases[] = {
      {Value::num(13), key::kEnter},
      {Value::num(-9), key::kF10},
      {Value::num(511), 511},
      {Value::num(0), 0},
      {Value::num(-10), 0},
      {Value::num(512), 0},
      {Value::num(13.5), 0},
      {Value::num(-0.5), 0},
      {Value::num(nan), 0},
      {Value::num(inf), 0},
      {Value::num(-inf), 0},
      {Value::num(1e300), 0},
      {Value::num(4294967309.0), 0},
      {Value("13"), 0},
      {Value(), 0},
      {Value(true), 0},
      {Value::fixed(key::kF1), key::kF1},
  };
  for (const Case& c : cases) EXPECT_EQ(keyCode(c.v), c.code) << (c.v.isNumber() ? c.v.num() : -1.0);
}

// An Alt key's code is 256 plus its scan code: Alt-Q is 256 + 0x10 = 272. F1 is 28, while F2 to
// F10 count down from -1 to -9. Keys without a character have ch 0. Names match in either case.
TEST(KeyNames, NamesGiveTheCodesAndScanCodesOfThePcKeyboard) {
  struct Case {
    const char* name;
    int code;
    uint8_t ch, scan;
  } cases[] = {
      {"Enter", 13, 13, 0x1C},    {"Esc", 27, 27, 0x01},     {"Up", 5, 0, 0x48},         {"Down", 24, 0, 0x50},
      {"Left", 19, 0, 0x4B},      {"Right", 4, 0, 0x4D},     {"Home", 1, 0, 0x47},       {"End", 6, 0, 0x4F},
      {"PgUp", 18, 0, 0x49},      {"PgDn", 3, 0, 0x51},      {"Ctrl-PgUp", 31, 0, 0x84}, {"Ctrl-PgDn", 30, 0, 0x76},
      {"Ctrl-Home", 29, 0, 0x77}, {"Ctrl-End", 23, 0, 0x75}, {"Ctrl-Left", 26, 0, 0x73}, {"Ctrl-Right", 2, 0, 0x74},
      {"Ins", 22, 0, 0x52},       {"Del", 7, 0, 0x53},       {"Backspace", 8, 8, 0x0E},  {"Tab", 9, 9, 0x0F},
      {"Space", 32, 32, 0x39},    {"F1", 28, 0, 0x3B},       {"F2", -1, 0, 0x3C},        {"F5", -4, 0, 0x3F},
      {"F10", -9, 0, 0x44},       {"Alt-Q", 272, 0, 0x10},   {"Alt-A", 286, 0, 0x1E},    {"Alt-Z", 300, 0, 0x2C},
      {"Alt-M", 306, 0, 0x32},    {"Alt-1", 376, 0, 0x78},   {"Alt-9", 384, 0, 0x80},    {"Alt-0", 385, 0, 0x81},
      {"alt-b", 304, 0, 0x30},    {"pgdn", 3, 0, 0x51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto k = keyByName(c.name);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, (KeyPress{c.code, c.ch, c.scan}));
    // Holds for the keys of this table. Ctrl with a letter stays out of it, since 23 cannot lead
    // back to both Ctrl-W and Ctrl-End.
    EXPECT_EQ(keyPressOf(c.code).scan, c.scan) << "the code maps back to the same key";
  }
  // Ctrl with a letter: the control character on the letter's key, even where
  // its code is also a named key's (Ctrl-W and Ctrl-End both read as 23).
  EXPECT_EQ(*keyByName("Ctrl-Y"), (KeyPress{25, 25, 0x15}));
  EXPECT_EQ(*keyByName("ctrl-w"), (KeyPress{23, 23, 0x11}));
  EXPECT_EQ(*keyByName("Ctrl-A"), (KeyPress{1, 1, 0x1E}));
  EXPECT_FALSE(keyByName("Ctrl-1"));
  EXPECT_FALSE(keyByName("Alt-%"));
  EXPECT_FALSE(keyByName("F11"));
  EXPECT_FALSE(keyByName("Meta-X"));
}

TEST(KeyNames, KeyListTypesNamesCharactersAndTexts) {
  std::string error;
  // Commas separate the entries and blanks around them are skipped. Inside quotes both are typed
  // as they stand, so the text gives one key for each character.
  auto list = parseKeyList("Enter, a,+,-,;, \"Да, нет\",Alt-X,F10,'x'", &error);
  ASSERT_TRUE(list) << error;
  std::vector<int> codes;
  for (const auto& k : *list) codes.push_back(k.code);
  std::string da = cp("Да");
  std::string net = cp("нет");
  std::vector<int> expected{13, 'a', '+', '-', ';', static_cast<uint8_t>(da[0]), static_cast<uint8_t>(da[1]), ',', ' '};
  for (char c : net) expected.push_back(static_cast<uint8_t>(c));
  // Alt-X is 256 plus its scan code 0x2D, and F10 is -9.
  expected.insert(expected.end(), {256 + 0x2D, -9, 'x'});
  EXPECT_EQ(codes, expected);

  // A character no key of the code page types is refused, alone or in a text.
  const char* bad[] = {"Enter,,Esc", "Foo", "\"open", "\"a\"b", "Enter,", "€", "\"Цена 5€\""};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    // Emptied for each text, so a message found afterwards comes from this call.
    error.clear();
    EXPECT_FALSE(parseKeyList(b, &error));
    EXPECT_FALSE(error.empty());
  }
}

// Fractions are dropped, not rounded: 440.9 becomes 440 and 3.7 becomes 3. A negative duration
// becomes 0, and the tone is still recorded.
TEST(Speaker, TonesAreCutToWholeNumbersAndRecorded) {
  RecordingSpeaker rec;
  Speaker s;
  s.setBackend(&rec);
  s.tone(440.9, 3.7);
  s.tone(10, 2);  // below 20 Hz: a silence, still a tone of its duration
  s.tone(1000, -5);
  EXPECT_EQ(rec.tones(), (std::vector<Tone>{{440, 3}, {10, 2}, {1000, 0}}));
}

}  // namespace
}  // namespace quern
