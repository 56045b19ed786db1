#include "platform/console/terminal/keydecoder.h"

#include <cstdlib>
#include <vector>

#include "platform/core/cp866.h"

namespace quern {
namespace {

constexpr size_t kMaxSequence = 32;  // longer "sequences" are noise, not keys

DecodeStep keyStep(KeyPress k, size_t length) { return {DecodeStep::Status::Key, k, length}; }
DecodeStep skip(size_t length) { return {DecodeStep::Status::Skip, {}, length}; }
DecodeStep refused(size_t length) { return {DecodeStep::Status::Refused, {}, length}; }
DecodeStep needMore() { return {DecodeStep::Status::NeedMore, {}, 0}; }

// The length of the UTF-8 sequence a lead byte starts, 0 for a stray byte.
size_t utf8Length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// A character (ASCII or one UTF-8 sequence) at the front of `bytes`, as its
// CP866 byte. NeedMore when the sequence is cut, Skip when it is no character,
// Refused when it is one the code page lacks.
DecodeStep character(std::string_view bytes, bool final, uint8_t* out) {
  auto b = static_cast<unsigned char>(bytes[0]);
  if (b < 0x80) {
    *out = b;
    return keyStep({}, 1);
  }
  size_t len = utf8Length(b);
  if (len == 0) return skip(1);
  if (bytes.size() < len) {
    for (size_t i = 1; i < bytes.size(); ++i)
      if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return skip(i);
    return final ? skip(bytes.size()) : needMore();
  }
  for (size_t i = 1; i < len; ++i)
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return skip(i);
  const std::optional<std::string> c = toCp866Exact(bytes.substr(0, len));
  if (!c || c->size() != 1) return refused(len);
  *out = static_cast<uint8_t>((*c)[0]);
  return keyStep({}, len);
}

KeyPress plainCharacter(uint8_t c) {
  if (c == 0x7F) return press::kBackspace;
  return keyPressOf(c);
}

// The key with the Ctrl modifier, where the keyboard has a code for it.
KeyPress withCtrl(const KeyPress& k) {
  switch (k.code) {
    case key::kLeft: return press::kCtrlLeft;
    case key::kRight: return press::kCtrlRight;
    case key::kHome: return press::kCtrlHome;
    case key::kEnd: return press::kCtrlEnd;
    case key::kPgUp: return press::kCtrlPgUp;
    case key::kPgDn: return press::kCtrlPgDn;
    default: return k;
  }
}

std::optional<KeyPress> letterKey(char f) {
  switch (f) {
    case 'A': return press::kUp;
    case 'B': return press::kDown;
    case 'C': return press::kRight;
    case 'D': return press::kLeft;
    case 'H': return press::kHome;
    case 'F': return press::kEnd;
    case 'P': return press::fn(1);
    case 'Q': return press::fn(2);
    case 'R': return press::fn(3);
    case 'S': return press::fn(4);
    default: return std::nullopt;
  }
}

std::optional<KeyPress> tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return press::kHome;
    case 2: return press::kIns;
    case 3: return press::kDel;
    case 4:
    case 8: return press::kEnd;
    case 5: return press::kPgUp;
    case 6: return press::kPgDn;
    case 11: return press::fn(1);
    case 12: return press::fn(2);
    case 13: return press::fn(3);
    case 14: return press::fn(4);
    case 15: return press::fn(5);
    case 17: return press::fn(6);
    case 18: return press::fn(7);
    case 19: return press::fn(8);
    case 20: return press::fn(9);
    case 21: return press::fn(10);
    default: return std::nullopt;
  }
}

// ESC [ params final. `bytes` starts with ESC [.
DecodeStep csi(std::string_view bytes, bool final) {
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return final ? skip(3) : needMore();
    char f = bytes[3];
    if (f >= 'A' && f <= 'E') return keyStep(press::fn(1 + (f - 'A')), 4);
    return skip(4);
  }
  size_t i = 2;
  while (i < bytes.size() && i < kMaxSequence) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x3F) return skip(i);  // not a sequence after all
    ++i;
  }
  if (i >= kMaxSequence) return skip(i);
  if (i >= bytes.size()) {
    if (!final) return needMore();
    // Esc and "[" typed on their own: Alt with the "[" key.
    if (bytes.size() == 2) return keyStep(*altKeyOf('['), 2);
    return skip(bytes.size());
  }
  const char f = bytes[i];
  const size_t length = i + 1;
  std::vector<int> params;
  std::string_view body = bytes.substr(2, i - 2);
  while (!body.empty()) {
    size_t semi = body.find(';');
    std::string part(body.substr(0, semi));
    params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (semi == std::string_view::npos) break;
    body.remove_prefix(semi + 1);
  }
  const int modifier = params.size() >= 2 ? params[1] : 1;
  const bool ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
  std::optional<KeyPress> k;
  if (f == '~' || f == '^' || f == '$' || f == '@') {
    if (!params.empty()) k = tildeKey(params[0]);
    if (k && (ctrl || f == '^' || f == '@')) k = withCtrl(*k);
  } else if (f == 'Z') {
    k = press::kShiftTab;
  } else {
    k = letterKey(f);
    if (k && ctrl) k = withCtrl(*k);
  }
  return k ? keyStep(*k, length) : skip(length);
}

// ESC O final, or ESC O modifier final. `bytes` starts with ESC O.
DecodeStep ss3(std::string_view bytes, bool final) {
  if (bytes.size() < 3) return final ? keyStep(*altKeyOf('O'), 2) : needMore();
  size_t at = 2;
  bool ctrl = false;
  if (bytes[at] >= '0' && bytes[at] <= '9') {
    if (bytes.size() < 4) return final ? skip(3) : needMore();
    int modifier = bytes[at] - '0';
    ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
    ++at;
  }
  const char f = bytes[at];
  const size_t length = at + 1;
  switch (f) {
    case 'a': return keyStep(press::kUp, length);  // rxvt's Ctrl forms
    case 'b': return keyStep(press::kDown, length);
    case 'c': return keyStep(press::kCtrlRight, length);
    case 'd': return keyStep(press::kCtrlLeft, length);
    case 'M': return keyStep(press::kEnter, length);  // keypad Enter
    default: break;
  }
  auto k = letterKey(f);
  if (!k) return skip(length);
  return keyStep(ctrl ? withCtrl(*k) : *k, length);
}

}  // namespace

DecodeStep decodeKey(std::string_view bytes, bool final) {
  if (bytes.empty()) return needMore();
  auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 != 0x1B) {
    if (b0 == 0) return skip(1);  // Ctrl-Space gives no key code of its own
    uint8_t c = 0;
    DecodeStep s = character(bytes, final, &c);
    if (s.status != DecodeStep::Status::Key) return s;
    return keyStep(plainCharacter(c), s.length);
  }
  if (bytes.size() == 1) return final ? keyStep(press::kEsc, 1) : needMore();
  const char b1 = bytes[1];
  if (b1 == '[') return csi(bytes, final);
  if (b1 == 'O') return ss3(bytes, final);
  if (b1 == 0x1B) return keyStep(press::kEsc, 1);  // the first of two Esc keys
  // Esc before a character: the character's key with Alt held.
  uint8_t c = 0;
  DecodeStep s = character(bytes.substr(1), final, &c);
  if (s.status == DecodeStep::Status::NeedMore) return s;
  if (s.status != DecodeStep::Status::Key) return skip(1 + s.length);
  auto alt = altKeyOf(c);
  if (!alt) return skip(1 + s.length);
  return keyStep(*alt, 1 + s.length);
}

void KeyDecoder::feed(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  bytes_ += bytes;
  lastMs_ = nowMs;
}

std::optional<KeyPress> KeyDecoder::next(int64_t nowMs) {
  while (!bytes_.empty()) {
    DecodeStep s = decodeKey(bytes_, nowMs - lastMs_ >= kEscTimeoutMs);
    if (s.status == DecodeStep::Status::NeedMore) return std::nullopt;
    bytes_.erase(0, s.length);
    if (s.status == DecodeStep::Status::Key) return s.key;
    if (s.status == DecodeStep::Status::Refused) ++refused_;
  }
  return std::nullopt;
}

std::optional<int64_t> KeyDecoder::deadline() const {
  if (bytes_.empty()) return std::nullopt;
  return lastMs_ + kEscTimeoutMs;
}

}  // namespace quern
