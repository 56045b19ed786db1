/*
 * Translates between key codes, key names, characters and keyboard scan codes, and hands the keys
 * to the program. A KeyPress carries a code, a character and a scan code, and the lookups here
 * fill in the parts that a code, name or character implies. Keyboard takes codes from its
 * typeahead first and from the current key source after that, remembering the last one taken. The
 * source may be a script, which answers Esc for a while once its keys run out and then ends the
 * program.
 */
#include "platform/console/keyboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"

namespace quern {
namespace {

// keyByName() compares upper-cased input, so a name in the table must be upper case. keyPressOf()
// searches the same table by code, where the first match wins.
struct NamedKey {
  const char* name;
  KeyPress press;
};

// The names of the keys that are not characters.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", press::kEnter},
    {"ESC", press::kEsc},
    {"BACKSPACE", press::kBackspace},
    {"TAB", press::kTab},
    {"SPACE", press::kSpace},
    {"UP", press::kUp},
    {"DOWN", press::kDown},
    {"LEFT", press::kLeft},
    {"RIGHT", press::kRight},
    {"HOME", press::kHome},
    {"END", press::kEnd},
    {"PGUP", press::kPgUp},
    {"PGDN", press::kPgDn},
    {"INS", press::kIns},
    {"DEL", press::kDel},
    {"CTRL-LEFT", press::kCtrlLeft},
    {"CTRL-RIGHT", press::kCtrlRight},
    {"CTRL-HOME", press::kCtrlHome},
    {"CTRL-END", press::kCtrlEnd},
    {"CTRL-PGUP", press::kCtrlPgUp},
    {"CTRL-PGDN", press::kCtrlPgDn},
    {"SHIFT-TAB", press::kShiftTab},
    {"F1", press::fn(1)},
    {"F2", press::fn(2)},
    {"F3", press::fn(3)},
    {"F4", press::fn(4)},
    {"F5", press::fn(5)},
    {"F6", press::fn(6)},
    {"F7", press::fn(7)},
    {"F8", press::fn(8)},
    {"F9", press::fn(9)},
    {"F10", press::fn(10)},
};

// Scan codes of the US layout for the printable ASCII characters (0x20..0x7E).
constexpr std::array<uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The Russian layout: the Latin key that types each lower-case Cyrillic letter.
char latinKeyOfCyrillic(uint8_t lowerCp866) {
  // The two strings pair up by position, "й" with "q" and "ё" with "`". The conversion to CP866
  // makes each letter one byte; in UTF-8 the positions would not match.
  static const std::string kRussian = cp("йцукенгшщзхъфывапролджэячсмитьбюё");
  static const std::string kLatin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
  size_t i = kRussian.find(static_cast<char>(lowerCp866));
  // 0 means that no letter matched, as for the line-drawing characters; callers test for it before
  // indexing the scan table.
  return i == std::string::npos ? 0 : kLatin[i];
}

// Gives 0 when no key is known for the character. A capital Cyrillic letter is lowered first,
// since both cases are typed with the same key.
uint8_t scanOfChar(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return kAsciiScan[ch - 0x20];
  switch (ch) {
    case key::kBackspace: return scan::kBackspace;
    case key::kTab: return scan::kTab;
    // A line feed counts as the Enter key as well.
    case 10:
    case key::kEnter: return scan::kEnter;
    case key::kEsc: return scan::kEsc;
  }
  if (ch >= 0x80) {
    char latin = latinKeyOfCyrillic(static_cast<uint8_t>(lowerChar(static_cast<char>(ch))));
    if (latin) return kAsciiScan[static_cast<uint8_t>(latin) - 0x20];
  }
  return 0;
}

}  // namespace

// Named keys come first, so a code in the table gets its full press rather than one worked out
// from the character.
KeyPress keyPressOf(int code) {
  for (const auto& k : kNamedKeys)
    if (k.press.code == code) return k.press;
  // Undoes altKeyOf(), which adds the scan code to kAltBase.
  if (code >= key::kAltBase) return {code, 0, static_cast<uint8_t>(code - key::kAltBase)};
  // Such a code is no character byte, so it travels without a character or scan code.
  if (code < 0 || code > 255) return {code, 0, 0};
  auto ch = static_cast<uint8_t>(code);
  return {code, ch, scanOfChar(ch)};
}

// The code is kAltBase plus the scan code, and the character is 0. Letter case makes no
// difference, and a Cyrillic letter stands for the Latin key it is typed on: "й" goes by way of
// "q" to scan code 0x10. Characters without an Alt combination here give nullopt.
std::optional<KeyPress> altKeyOf(uint8_t ch) {
  uint8_t scan = 0;
  if (ch >= '0' && ch <= '9') {
    // "1" to "9" run from 0x78 to 0x80; "0" follows "9" on the keyboard, so it is 0x81 and not one
    // below "1".
    scan = ch == '0' ? 0x81 : static_cast<uint8_t>(0x78 + ch - '1');  // the top row
  } else if (ch == '-') {
    scan = 0x82;
  } else if (ch == '=') {
    scan = 0x83;
  } else if (ch >= 0x80) {
    char latin = latinKeyOfCyrillic(static_cast<uint8_t>(lowerChar(static_cast<char>(ch))));
    if (!latin) return std::nullopt;
    // Goes one level deep at most, as the Latin key is an ASCII character.
    return altKeyOf(static_cast<uint8_t>(latin));
  } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
             std::string_view("[]\\;',./`").find(static_cast<char>(ch)) != std::string_view::npos) {
    scan = kAsciiScan[ch - 0x20];
  } else {
    return std::nullopt;
  }
  return KeyPress{key::kAltBase + scan, 0, scan};
}

// Case and surrounding spaces do not matter. The table is tried first; the Alt and Ctrl forms
// below take exactly one character after the dash.
std::optional<KeyPress> keyByName(std::string_view name) {
  std::string n = upper(allTrim(name));
  for (const auto& k : kNamedKeys)
    if (n == k.name) return k.press;
  if (n.size() == 5 && n.starts_with("ALT-")) {
    char c = n[4];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return altKeyOf(static_cast<uint8_t>(c));
  }
  // Ctrl with a letter types the control character of that letter (Ctrl-Y is 25,
  // Ctrl-W 23), on the letter's key.
  if (n.size() == 6 && n.starts_with("CTRL-") && n[5] >= 'A' && n[5] <= 'Z') {
    const auto code = static_cast<uint8_t>(key::ctrl(n[5]));
    // The scan code is looked up from the letter, because the control character does not tell
    // which letter key was pressed.
    return KeyPress{code, code, keyPressOf(n[5]).scan};
  }
  return std::nullopt;
}

// Polls look() until the deadline. The steady clock keeps the wait right when the system time is
// changed.
std::optional<KeyPress> KeySource::waitFor(int ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  constexpr auto kPause = std::chrono::milliseconds(20);  // a key seen soon enough for a person
  for (;;) {
    // Looking before checking the time gives a wait of 0 or less one look, and a key that arrives
    // during the last pause is still taken.
    if (auto k = look()) return k;
    const Clock::time_point now = Clock::now();
    if (now >= until) return std::nullopt;
    // The last pause is cut to what remains: 50 ms is slept as about 20, 20 and 10.
    std::this_thread::sleep_for(std::min<Clock::duration>(kPause, until - now));
  }
}

ScriptedKeys::ScriptedKeys(std::vector<KeyPress> keys, int patience)
    : keys_(keys.begin(), keys.end()), patience_(patience) {}

KeyPress ScriptedKeys::next() {
  if (!keys_.empty()) {
    KeyPress k = keys_.front();
    keys_.pop_front();
    return k;
  }
  // Once the script is empty, Esc lets a program back out of its screens. One that keeps asking
  // beyond `patience_` answers is ended with ProgramExit, where it would otherwise loop forever.
  if (escapes_ >= patience_) throw ProgramExit{3};
  ++escapes_;
  return keyPressOf(key::kEsc);
}

// 0 stands for "no key code": it is returned for values that are not numbers, for fractions such
// as 13.5 and for numbers outside the range of codes.
int keyCode(const Value& value) {
  if (!value.isNumber()) return 0;
  const double v = value.num();
  // Compared as doubles first: NaN fails both, and no cast meets a huge value.
  if (!(v >= key::kLowestCode && v <= key::kHighestCode) || v != static_cast<int>(v)) return 0;
  return static_cast<int>(v);
}

// Items are separated by commas: a quoted text, a single character or a key name. `"ab",ENTER`
// gives three presses: a, b and Enter. An empty list gives no keys; the first mistake gives
// nullopt, with the reason in `error` unless that is null.
std::optional<std::vector<KeyPress>> parseKeyList(std::string_view list, std::string* error) {
  std::vector<KeyPress> out;
  // Checked up front, because the loop ends at the comma and would not notice the missing item.
  if (!list.empty() && list.back() == ',') {
    if (error) *error = "the key list ends with a comma";
    return std::nullopt;
  }
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == ' ') ++i;
    if (i < list.size() && (list[i] == '"' || list[i] == '\'')) {
      // A quoted text, typed character by character.
      char quote = list[i];
      // There is no escape for the quote character; a text containing one kind is put in the
      // other.
      size_t end = list.find(quote, i + 1);
      if (end == std::string_view::npos) {
        if (error) *error = "unterminated text in the key list";
        return std::nullopt;
      }
      const std::string_view text = list.substr(i + 1, end - i - 1);
      const std::optional<std::string> typed = toCp866Exact(text);
      if (!typed) {
        // No key types a character the code page lacks: refuse rather than type another one.
        if (error) *error = "the text \"" + std::string(text) + "\" in the key list holds a character no key types";
        return std::nullopt;
      }
      for (char c : *typed) out.push_back(keyPressOf(static_cast<uint8_t>(c)));
      i = end + 1;
      while (i < list.size() && list[i] == ' ') ++i;
      if (i < list.size() && list[i] != ',') {
        if (error) *error = "a comma must follow a quoted text in the key list";
        return std::nullopt;
      }
      // Steps over the comma, or past the end after the last item, which ends the loop.
      ++i;
      continue;
    }
    size_t comma = list.find(',', i);
    std::string_view item = list.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    i = comma == std::string_view::npos ? list.size() : comma + 1;
    // Catches ",," as well as a list made of spaces.
    if (item.empty()) {
      if (error) *error = "empty key in the key list";
      return std::nullopt;
    }
    const std::optional<std::string> one = toCp866Exact(item);
    // Measured after conversion, since a Cyrillic letter takes two bytes in UTF-8 but is one key.
    // A lone "5" is therefore the character, and a comma has to be quoted.
    if (one && one->size() == 1) {
      out.push_back(keyPressOf(static_cast<uint8_t>((*one)[0])));
    } else if (auto k = keyByName(item)) {
      out.push_back(*k);
    } else {
      if (error) *error = "unknown key \"" + std::string(item) + "\" in the key list";
      return std::nullopt;
    }
  }
  return out;
}

Keyboard::Keyboard() : source_(&nobody_) {}

// `source_` is never null: without a source the built-in one stands in. The pointer is kept, so
// the source must live as long as it is set.
void Keyboard::setSource(KeySource* source) { source_ = source ? source : &nobody_; }

int Keyboard::wait() {
  if (!typeahead_.empty()) {
    last_ = typeahead_.front();
    typeahead_.pop_front();
    return last_;
  }
  last_ = source_->wait().code;
  return last_;
}

// With no key there, the result is 0 and the last key stays what it was.
int Keyboard::look() {
  if (!typeahead_.empty()) {
    last_ = typeahead_.front();
    typeahead_.pop_front();
    return last_;
  }
  auto k = source_->look();
  if (!k) return 0;
  last_ = k->code;
  return last_;
}

int Keyboard::waitFor(int ms) {
  // A key in the typeahead is returned at once, without spending the wait.
  if (!typeahead_.empty()) return look();
  auto k = source_->waitFor(ms);
  if (!k) return 0;
  last_ = k->code;
  return last_;
}

bool Keyboard::pending() { return !typeahead_.empty() || source_->pending(); }

// Empties both places a key can wait in. The last key taken is kept.
void Keyboard::clear() {
  typeahead_.clear();
  source_->drop();
}

// Queued behind the codes already there; it becomes the last key when it is taken, not now.
void Keyboard::push(int code) { typeahead_.push_back(code); }

// Goes past the typeahead and does not change the last key, so pushed codes remain for the next
// wait(). The whole press is returned, scan code included.
KeyPress Keyboard::readDirect() { return source_->wait(); }

}  // namespace quern
