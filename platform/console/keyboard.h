// The keyboard service: a type-ahead queue, waiting and looking for a key, the
// last key, emptying the type-ahead, and the direct read with character code
// and scan code. Keys come from a KeySource: the terminal, or a scripted list.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/keys.h"
#include "platform/core/value.h"

namespace quern {

// The key press of a key code: the character and scan code a PC keyboard gives
// for it. Character codes keep their byte and get the scan code of their key on
// the US layout (0 for bytes no key types).
KeyPress keyPressOf(int code);
// Alt held with a key that types `ch` (Latin letters and digits, the punctuation
// of the Alt table, Cyrillic letters of the Russian layout in CP866); nothing
// when Alt with that key gives no code.
std::optional<KeyPress> altKeyOf(uint8_t ch);

// Key names as people write them: Enter, Esc, Up, Ctrl-PgUp, F1..F10, Alt-A,
// Alt-0, Space, Tab, ... (letter case ignored). Nothing for an unknown name.
std::optional<KeyPress> keyByName(std::string_view name);

// Where keys come from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key is pressed.
  virtual KeyPress wait() = 0;
  // A key if one can be had without waiting.
  virtual std::optional<KeyPress> look() = 0;
  // True when a key is waiting that look() would return, without taking it.
  virtual bool pending() = 0;
  // Drops keys pressed and not yet read.
  virtual void drop() {}
  // A key pressed within `ms` milliseconds, or nothing once they have passed.
  // This one looks every 20 ms; a source that can wake on a key does better.
  // It never spins.
  virtual std::optional<KeyPress> waitFor(int ms);
};

// A person with a list of keys who types the next one only when the program
// waits or looks for a key: keys never pile up, so emptying the type-ahead
// drops none of them. When the list runs out every wait or look gets Esc; after
// `patience` of those the run is stopped with ProgramExit{3}.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::vector<KeyPress> keys = {}, int patience = 1000);
  void add(KeyPress k) { keys_.push_back(k); }
  KeyPress wait() override { return next(); }
  std::optional<KeyPress> look() override { return next(); }
  bool pending() override { return false; }
  size_t left() const { return keys_.size(); }
  int escapesAfterEnd() const { return escapes_; }

 private:
  KeyPress next();
  std::deque<KeyPress> keys_;
  int patience_;
  int escapes_ = 0;
};

// The listed keys handed on, and `ranOut` run once: the first time the program
// waits for a key beyond them, so it sees the screen those keys led to (a menu
// waiting with its cursor moved) rather than what leaving it left. A program
// that never waits that long calls runOut() at its end.
class WhenKeysRunOut : public KeySource {
 public:
  WhenKeysRunOut(ScriptedKeys& keys, std::function<void()> ranOut) : keys_(keys), ranOut_(std::move(ranOut)) {}
  KeyPress wait() override {
    if (keys_.left() == 0) runOut();
    return keys_.wait();
  }
  std::optional<KeyPress> look() override { return keys_.look(); }
  bool pending() override { return keys_.pending(); }
  void drop() override { keys_.drop(); }
  // Runs `ranOut` now, unless it ran already.
  void runOut() {
    if (ranOut_) std::exchange(ranOut_, {})();
  }

 private:
  ScriptedKeys& keys_;
  std::function<void()> ranOut_;
};

// A key code handed over as a value (a key handler's argument): a whole number
// within the codes a key can have (F10's -9 up to the last Alt key), else 0,
// no key. So a value that is no number, a fraction (13.5 is not Enter), NaN
// or out of range is never taken for another key nor overflows an int.
int keyCode(const Value& v);

// Parses a comma-separated key list: key names (see keyByName), a single
// character, or a quoted "text" typed character by character (UTF-8, turned
// into CP866); a comma inside quotes belongs to the text, so the comma key is
// written ",". Sets *error and returns nothing for an unknown name.
std::optional<std::vector<KeyPress>> parseKeyList(std::string_view list, std::string* error);

// Without a source set a keyboard has a ScriptedKeys with an empty list, so a
// program without a terminal reads Esc.
class Keyboard {
 public:
  Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  void setSource(KeySource* source);
  KeySource* source() const { return source_; }

  // Waits for a key and takes it (INKEY(0)).
  int wait();
  // Takes a waiting key, or returns 0 at once (INKEY()).
  int look();
  // The code of the last key taken.
  int last() const { return last_; }
  // Waits at most `ms` milliseconds for a key and takes it; 0 when none came.
  int waitFor(int ms);
  // True when a key is waiting, without taking it.
  bool pending();
  // Drops every key waiting.
  void clear();
  // Puts a key into the type-ahead, as if it had been pressed.
  void push(int code);
  // Waits for a key straight from the source, bypassing the type-ahead;
  // leaves the last key as it was.
  KeyPress readDirect();

 private:
  std::deque<int> typeahead_;
  // Nobody at the keyboard: every wait reads Esc, and a program that keeps
  // waiting is stopped.
  ScriptedKeys nobody_;
  KeySource* source_;
  int last_ = 0;
};

}  // namespace quern
