// Terminal input bytes to key presses. A pure function of the bytes (and of
// whether more may still come), so it is tested with a table of sequences; the
// lone Esc is told from the start of a sequence by a timeout on a given clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/keyboard.h"

namespace quern {

struct DecodeStep {
  enum class Status {
    Key,       // `key` decoded from the first `length` bytes
    Skip,      // the first `length` bytes are a sequence we do not use
    Refused,   // the first `length` bytes type a character the code page lacks
    NeedMore,  // the bytes may be the start of a longer sequence
  };
  Status status = Status::NeedMore;
  KeyPress key;
  size_t length = 0;
};

// Decodes the key at the front of `bytes` (which is not empty). With `final`
// set no more bytes are coming soon, so a prefix is taken as it stands: a lone
// Esc is Esc, Esc followed by a character is Alt with that key.
//
// Understood: printable ASCII and UTF-8 (CP866 letters), CR (Enter), Tab,
// Backspace (7Fh and 08h), control characters; CSI and SS3 sequences of xterm,
// tmux, rxvt and the Linux console for the arrows, Home, End, PgUp, PgDn, Ins,
// Del, F1..F10 and Shift-Tab, with the Ctrl modifier (";5", rxvt's "^" and
// "Oa".."Od"); Esc followed by a letter, digit or key of the Alt table as Alt.
DecodeStep decodeKey(std::string_view bytes, bool final);

// Feeds bytes as they arrive and hands out keys; a pending prefix is released
// as it stands once `kEscTimeoutMs` have passed since its last byte.
class KeyDecoder {
 public:
  static constexpr int64_t kEscTimeoutMs = 100;

  void feed(std::string_view bytes, int64_t nowMs);
  // The next key complete at `nowMs`.
  std::optional<KeyPress> next(int64_t nowMs);
  // When a pending prefix will be released, or nothing when none is pending.
  std::optional<int64_t> deadline() const;
  // How many typed characters the code page could not hold since the last call:
  // they give no key, and the person should hear that they were refused.
  int takeRefused() { return std::exchange(refused_, 0); }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
  int64_t lastMs_ = 0;
  int refused_ = 0;
};

}  // namespace quern
