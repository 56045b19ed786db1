// The message line, the not-found box and memo texts in a rectangle.
#include <algorithm>
#include <cmath>

#include "platform/console/console.h"
#include "platform/console/keep_screen.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_area.h"
#include "platform/console/speaker.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/memolines.h"
#include "platform/core/number.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace quern {

void MSGLINE(std::optional<std::string> message) {
  QUERN_ROUTINE("MSGLINE");
  const Value& row = visibleVariable("ROWMSG");
  const Value& colour = visibleVariable("MSGCOLOR");
  // Both variables are checked before anything is drawn, so a wrong type leaves the screen as it
  // was; when both are wrong, the colour is the one reported.
  if (!colour.isText()) argumentError(op::kSetColor);
  if (!row.isNumber()) argumentError(op::kSayAt);
  Console& con = console();
  KeepColour keep(con, colour.text());
  const int r = static_cast<int>(boundedWhole(row.num(), -1, 100));
  // The whole row is cleared even when a message follows, or a shorter message would leave the
  // tail of a longer one beside it.
  con.clear(r, 0, r, Console::kMaxCol);
  if (message) {
    // Centred one column left of the middle; one too wide starts at the left edge.
    const double start = std::trunc((80.0 - static_cast<double>(message->size())) / 2.0 - 1.0);
    // Ten characters start at (80 - 10) / 2 - 1 = 34, eleven at 33.5 cut to 33; eighty give -1,
    // which is raised to 0.
    writeClipped(con, r, static_cast<int>(std::max(start, 0.0)), *message);
  }
}

void NOTFOUND(std::string_view name, std::optional<std::string> lang) {
  QUERN_ROUTINE("NOTFOUND");
  Console& con = console();
  KeepScreen keep(con, "GR+/R,GR+/R");
  // A missing or blank lang becomes "R" and so selects Russian; upper-casing lets "e" or "eng"
  // select English.
  const bool english = upper(lang && !isBlankText(*lang) ? *lang : "R").starts_with("E");
  WINDOW(10, 25, 15, 57);
  if (english) {
    writeClipped(con, 11, 27, "File " + std::string(name) + " not found!");
    writeClipped(con, 12, 27, "    Can't continue.");
    writeClipped(con, 14, 27, "      Press any key...");
  } else {
    // Only the literals pass through cp; the name is joined as it stands, because texts are
    // already CP866 here.
    writeClipped(con, 11, 27, cp("Файл ") + std::string(name) + cp(" не найден!"));
    writeClipped(con, 12, 27, cp("    Работа невозможна."));
    // The first letter is the Latin H, as the system has always written it.
    writeClipped(con, 14, 27, "      H" + cp("ажмите любую клавишу..."));
  }
  // The tones and the wait come last, while the finished box is on the screen; keep goes out of
  // scope only after the key.
  speaker().tone(200, 1);
  speaker().tone(500, 1);
  keyboard().wait();
}

void MEMOSAY(std::string_view text, int top, int left, int bottom, int right) {
  QUERN_ROUTINE("MEMOSAY");
  Console& con = console();
  const int height = bottom - top + 1;
  const long width = right - left + 1;
  const std::vector<std::string> lines = memoLines(text, MemoFormat{width, 3, true});
  // A rectangle with bottom above top has a height of 0 or less, so shown is 0 and neither the
  // loop nor the clearing below runs.
  const int shown = static_cast<int>(std::min<long>(static_cast<long>(lines.size()), std::max(height, 0)));
  // Padding to the full width overwrites whatever stood to the right of a short line.
  for (int i = 0; i < shown; ++i) writeClipped(con, top + i, left, padRight(lines[static_cast<size_t>(i)], width));
  // With rows 3 to 6 and two lines of text, height is 4 and shown is 2, so rows 5 and 6 are
  // cleared.
  if (shown < height) con.clear(top + shown, left, bottom, right);
}

}  // namespace quern
