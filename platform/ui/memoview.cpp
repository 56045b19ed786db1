/*
 * Breaks a text into display lines once, then repaints a window on them and waits for a key, over
 * and over. The window is held as the top line and left column, both from 0, and scrolling changes
 * just these two. A user routine, if given, hears of the key before it acts and can drop it or end
 * the view.
 */
#include "platform/ui/memoview.h"

#include <algorithm>

#include "platform/core/memolines.h"
#include "platform/core/number.h"
#include "platform/script/routines.h"

namespace quern {
namespace {

constexpr long kMemoTab = 4;

}  // namespace

std::vector<std::string> memoDisplayLines(std::string_view text, long length) {
  return memoLines(text, MemoFormat{length, kMemoTab, true});
}

void viewMemo(Console& console, Keyboard& keyboard, std::string_view text, int top, int left, int bottom, int right,
              long lineLength, const Value& userRoutine, const RoutineTable& routines) {
  const std::vector<std::string> lines = memoDisplayLines(text, lineLength);
  const long height = std::max(bottom - top + 1, 0);
  const long width = std::max(right - left + 1, 0);
  const long count = static_cast<long>(lines.size());
  // The largest top line that still fills the window: 30 lines in a height of 10 give 20, and a
  // text that fits gives 0, so it cannot scroll.
  const long lastTop = std::max(count - height, 0L);
  const long lastCol = std::max(lineLength - width, 0L);
  const uint8_t attr = console.colours().standard();
  long first = 0, col = 0;  // the line at the top (from 0) and the column at the left
  for (;;) {
    for (long r = 0; r < height; ++r) {
      // Rows past the last line and columns past a line's end are painted as blanks, which wipes
      // what the previous position left there.
      const std::string* line = first + r < count ? &lines[static_cast<size_t>(first + r)] : nullptr;
      for (long c = 0; c < width; ++c) {
        const size_t at = static_cast<size_t>(col + c);
        const char ch = line != nullptr && at < line->size() ? (*line)[at] : ' ';
        console.cells().put(top + static_cast<int>(r), left + static_cast<int>(c), ch, attr);
      }
    }
    console.setCursor(top, left);
    const int k = keyboard.wait();
    const bool known = k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn || k == key::kHome ||
                       k == key::kEnd || k == key::kLeft || k == key::kRight || k == key::kEsc;
    if (!userRoutine.isNil()) {
      // The routine gets the position from before the key acts, with the line raised by one to
      // count from 1.
      const Value answer =
          callRoutine(userRoutine,
                      {Value::fixed(known ? kMemoKnownKey : kMemoOtherKey),
                       Value::fixed(static_cast<double>(first + 1)), Value::fixed(static_cast<double>(col))},
                      "MEMOVIEW", routines);
      // The answer is bounded before the cast, as a double outside the range of int has no defined
      // conversion.
      const int said = answer.isNumber() ? static_cast<int>(boundedWhole(answer.num(), -100000, 100000)) : 0;
      if (said == kMemoLeave) return;
      // The position stays, but the window is painted again, which covers anything the routine
      // drew over it.
      if (said == kMemoIgnore) continue;
    }
    switch (k) {
      case key::kEsc: return;
      case key::kUp: first = std::max(first - 1, 0L); break;
      case key::kDown: first = std::min(first + 1, lastTop); break;
      case key::kPgUp: first = std::max(first - height, 0L); break;
      case key::kPgDn: first = std::min(first + height, lastTop); break;
      case key::kHome: first = col = 0; break;
      case key::kEnd: first = lastTop; break;
      case key::kLeft: col = std::max(col - 1, 0L); break;
      case key::kRight: col = std::min(col + 1, lastCol); break;
      default: break;
    }
  }
}

}  // namespace quern
