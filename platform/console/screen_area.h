// Screen operations on rectangles that may reach past the screen's edges:
// every cell that falls outside the 80x25 screen is left out, cell by cell,
// and nothing wraps onto the next row.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace quern {

// Writes the characters of `text` that fall on the screen, from (row, col)
// rightwards, in `attr`; the cursor ends behind the text, kept on the screen.
void writeClipped(Console& con, int row, int col, std::string_view text, uint8_t attr);
// The same in the standard pair of the colour setting.
void writeClipped(Console& con, int row, int col, std::string_view text);

// The cells of a rectangle (inclusive, clipped to the screen), to be put back
// later exactly as they were.
struct SavedArea {
  int top = 0, left = 0, bottom = -1, right = -1;  // the part on the screen
  std::vector<uint8_t> bytes;                      // character, attribute per cell
};
SavedArea saveArea(const Console& con, int top, int left, int bottom, int right);
void restoreArea(Console& con, const SavedArea& saved);

}  // namespace quern
