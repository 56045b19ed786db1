// Every key the system knows by number, in one place: the key codes that
// reading a key returns, the scan codes a PC keyboard reports with them, and
// the whole press (code, character, scan code) of each key that is no character.
#pragma once

#include <cstdint>

namespace quern {

// One key press: its key code, and the character code and scan code that the
// direct read gives (character code 0 for an extended key).
struct KeyPress {
  int code = 0;
  uint8_t ch = 0;
  uint8_t scan = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Key codes as reading a key returns them: the character code for character
// keys, these numbers for the others, 256 plus the scan code for Alt keys.
namespace key {
inline constexpr int kHome = 1;
inline constexpr int kCtrlRight = 2;
inline constexpr int kPgDn = 3;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kEnd = 6;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kPgUp = 18;
inline constexpr int kLeft = 19;
inline constexpr int kIns = 22;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kDown = 24;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kSpace = 32;
// F2..F10 are -1..-9.
inline constexpr int kF2 = -1;
inline constexpr int kF10 = -9;
inline constexpr int kShiftTab = 256 + 0x0F;
inline constexpr int kAltBase = 256;
inline constexpr int fn(int n) { return n == 1 ? kF1 : 1 - n; }  // F1..F10
// Every key code lies within these: F10 is the lowest, the last Alt key the highest.
inline constexpr int kLowestCode = kF10;
inline constexpr int kHighestCode = kAltBase + 0xFF;
// Ctrl with a letter types that letter's control character: Ctrl-A is 1.
// Some share their code with a key above (Ctrl-W is Ctrl-End's 23).
inline constexpr int ctrl(char letter) { return letter - 'A' + 1; }
inline constexpr int kCtrlW = ctrl('W');  // the text editor: keep the text and leave
inline constexpr int kCtrlY = ctrl('Y');  // the field and the text editor: clear to the end
}  // namespace key

// Scan codes of a PC keyboard for the keys that are no characters (and the
// few control keys the direct read reports with theirs).
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t fn(int n) { return static_cast<uint8_t>(0x3A + n); }  // F1..F10: 0x3B..0x44
inline constexpr uint8_t kF5 = fn(5);
inline constexpr uint8_t kF10 = fn(10);
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kCtrlPgDn = 0x76;
inline constexpr uint8_t kCtrlHome = 0x77;
inline constexpr uint8_t kCtrlPgUp = 0x84;
}  // namespace scan

// The press of each key that is no character, as the keyboard gives it.
namespace press {
inline constexpr KeyPress kEnter{key::kEnter, 13, scan::kEnter};
inline constexpr KeyPress kEsc{key::kEsc, 27, scan::kEsc};
inline constexpr KeyPress kBackspace{key::kBackspace, 8, scan::kBackspace};
inline constexpr KeyPress kTab{key::kTab, 9, scan::kTab};
inline constexpr KeyPress kSpace{key::kSpace, 32, scan::kSpace};
inline constexpr KeyPress kUp{key::kUp, 0, scan::kUp};
inline constexpr KeyPress kDown{key::kDown, 0, scan::kDown};
inline constexpr KeyPress kLeft{key::kLeft, 0, scan::kLeft};
inline constexpr KeyPress kRight{key::kRight, 0, scan::kRight};
inline constexpr KeyPress kHome{key::kHome, 0, scan::kHome};
inline constexpr KeyPress kEnd{key::kEnd, 0, scan::kEnd};
inline constexpr KeyPress kPgUp{key::kPgUp, 0, scan::kPgUp};
inline constexpr KeyPress kPgDn{key::kPgDn, 0, scan::kPgDn};
inline constexpr KeyPress kIns{key::kIns, 0, scan::kIns};
inline constexpr KeyPress kDel{key::kDel, 0, scan::kDel};
inline constexpr KeyPress kCtrlLeft{key::kCtrlLeft, 0, scan::kCtrlLeft};
inline constexpr KeyPress kCtrlRight{key::kCtrlRight, 0, scan::kCtrlRight};
inline constexpr KeyPress kCtrlHome{key::kCtrlHome, 0, scan::kCtrlHome};
inline constexpr KeyPress kCtrlEnd{key::kCtrlEnd, 0, scan::kCtrlEnd};
inline constexpr KeyPress kCtrlPgUp{key::kCtrlPgUp, 0, scan::kCtrlPgUp};
inline constexpr KeyPress kCtrlPgDn{key::kCtrlPgDn, 0, scan::kCtrlPgDn};
inline constexpr KeyPress kShiftTab{key::kShiftTab, 0, scan::kTab};
inline constexpr KeyPress fn(int n) { return {key::fn(n), 0, scan::fn(n)}; }  // F1..F10
}  // namespace press

}  // namespace quern
