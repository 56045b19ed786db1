// The title screen and the working background behind an application.
#include <array>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_area.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "screen/screen.h"
#include "strings/strings.h"
#include "windows/windows.h"

namespace quern {
namespace {

// The background lines as stored: each line of block and shade characters
// scrambled with DECRYPT, 79 characters.
const std::array<std::string_view, 6> kScrambledBackground = {
    // top
    "\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7"
    "\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7"
    "\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7"
    "\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7\xF7",
    // first
    "\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4"
    "\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4"
    "\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4"
    "\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4",
    // second
    "\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22"
    "\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23"
    "\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21"
    "\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21",
    // third
    "\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21"
    "\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22"
    "\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22"
    "\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22\x21\x22\x22",
    // fourth
    "\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22"
    "\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21"
    "\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23"
    "\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23\x22\x21\x21\x22\x23\x23",
    // bottom
    "\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7"
    "\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7"
    "\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7"
    "\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4\xF7\xF4",
};

// Indexes into the result of titleBackground, so the order here must stay that of
// kScrambledBackground.
enum BackgroundLine { kTop, kFirst, kSecond, kThird, kFourth, kBottom };

}  // namespace

std::vector<std::string> titleBackground() {
  std::vector<std::string> lines;
  // Unscrambles on each call and keeps the stored order, on which the BackgroundLine indexes
  // depend.
  for (std::string_view s : kScrambledBackground) lines.push_back(DECRYPT(s));
  return lines;
}

// The screen is built from back to front: a cleared screen, the background lines, then the two
// windows with their texts. Each layer overwrites the one before it, so the order of the steps
// matters.
void TITUL(const TitleTexts& t) {
  QUERN_ROUTINE("TITUL");
  Console& con = console();
  con.setColour("BG/N");
  con.clear(0, 0, Console::kMaxRow, Console::kMaxCol);

  con.setColour("W+/R");
  const std::vector<std::string> bg = titleBackground();
  writeClipped(con, 1, 0, bg[kTop]);
  writeClipped(con, 2, 0, bg[kFirst]);
  // Seven passes, with y from 2 to 20, repeat the three middle lines over rows 3 to 23; this
  // exactly fills the gap between row 2 above and row 24 below.
  for (int y = 2; y <= 20; y += 3) {
    writeClipped(con, y + 1, 0, bg[kSecond]);
    writeClipped(con, y + 2, 0, bg[kThird]);
    writeClipped(con, y + 3, 0, bg[kFourth]);
  }
  writeClipped(con, 24, 0, bg[kBottom]);

  con.setColour("GR+/B");
  WINDOW(3, 20, 12, 60);
  // Gives an empty text for a missing line, so a C++ caller may pass fewer than six; callers by
  // name are held to six in the routine table.
  auto line = [&](size_t i) { return i < t.lines.size() ? std::string_view(t.lines[i]) : std::string_view(); };
  con.setColour("BG+/B");
  // The first five lines take rows 4 to 8, one row each, inside the window that spans rows 3 to
  // 12.
  for (size_t i = 0; i < 5; ++i) writeClipped(con, 4 + static_cast<int>(i), 27, line(i));
  con.setColour("GR+/B");
  // Row 9 and column 27 must agree with the CFILL call in the loop below, which recolours this
  // line in place without writing its text again.
  writeClipped(con, 9, 27, line(5));
  con.setColour("BG+/B");
  writeClipped(con, 10, 27, t.version + " (" + t.versionDate + ")");

  con.setColour("GR+/BR");
  // Drawn over the background like the first window; the texts that follow lie on its inner rows
  // 18 to 20.
  WINDOW(17, 10, 22, 71);
  writeClipped(con, 18, 13, cp("Автор:"));
  con.setColour("W+/BR");
  writeClipped(con, 18, 21, t.author);
  writeClipped(con, 19, 21, t.town);
  con.setColour("GR+/BR");
  writeClipped(con, 20, 13, t.dealerCaption);
  con.setColour("W+/BR");
  // The dealer follows its caption after one blank. CP866 uses one byte for a character, so size()
  // is also the width on the screen: a caption of 7 characters puts the dealer at column 21, in
  // line with the author and town.
  writeClipped(con, 20, 13 + static_cast<int>(t.dealerCaption.size()) + 1, t.dealer);

  con.setCursorVisible(false);
  Keyboard& kb = keyboard();
  // Keys typed before the screen was complete are dropped, or one of them would end it at once.
  kb.clear();
  // The sixth title line passes through the colours until a key comes; the
  // pause between two colours is a wait for that key, so nothing spins.
  for (bool pressed = false; !pressed;) {
    // One pass through the four colours takes about 400 ms. The break leaves only this inner loop,
    // so pressed is what ends the outer one.
    for (uint8_t attr : kTitleFlash) {
      CFILL(cfillRecord(9, 27, 1, 30, attr));
      if (kb.waitFor(kTitleFlashMs) != 0) {
        pressed = true;
        break;
      }
    }
  }
  // Empties the keyboard again, so that the key that ended the title screen is not taken as input
  // by whatever runs next.
  kb.clear();
}

void SUBTITLE(std::string_view workstation, std::string_view authors) {
  QUERN_ROUTINE("SUBTITLE");
  Console& con = console();
  const Value& background = visibleVariable("MAINFON");
  const Value& windows = visibleVariable("COLOR1");
  // Both colours are checked before the cursor or the screen is touched, so a wrong type leaves
  // the display unchanged.
  if (!background.isText() || !windows.isText()) argumentError(op::kSetColor);
  con.setCursorVisible(false);
  con.setColour(background.text());
  // The nine characters are eight for the frame and one for the filling; with all of them alike,
  // the shade covers the whole screen without a visible border.
  con.box(0, 0, Console::kMaxRow, Console::kMaxCol, std::string(9, '\xB0'));  // light shade
  con.setColour(windows.text());
  // The windows come after the shade, which would otherwise cover them, and take the colours of
  // COLOR1. Each is three rows high, which leaves one inner row, 2 or 22, for its text.
  WINDOW(1, 6, 3, 72);
  WINDOW(21, 4, 23, 74);
  // The two texts have fixed colours, whatever MAINFON and COLOR1 hold.
  con.setColour("BG+/B");
  writeClipped(con, 2, 7, centredField(workstation, 66));
  writeClipped(con, 22, 7, centredField(authors, 66));
}

}  // namespace quern
