/*
 * Writes text and saves or restores rectangles in the console's cells, clipping to the screen
 * first. A saved area keeps its clipped bounds, so restoring walks the same cells in the same
 * order.
 */
#include "platform/console/screen_area.h"

#include <algorithm>

namespace quern {

void writeClipped(Console& con, int row, int col, std::string_view text, uint8_t attr) {
  // With col -3 and five characters, end is 2 and first is 0, so text[3] and text[4] land in
  // columns 0 and 1.
  const long end = static_cast<long>(col) + static_cast<long>(text.size());
  if (row >= 0 && row <= Console::kMaxRow) {
    long first = std::max<long>(col, 0);
    long last = std::min<long>(end, CellBuffer::kCols);
    for (long c = first; c < last; ++c)
      con.cells().put(row, static_cast<int>(c), text[static_cast<size_t>(c - col)], attr);
  }
  // The cursor moves even when the row is off the screen and nothing was written.
  con.setCursor(row, static_cast<int>(std::clamp<long>(end, 0, CellBuffer::kCols)));
}

void writeClipped(Console& con, int row, int col, std::string_view text) {
  writeClipped(con, row, col, text, con.colours().standard());
}

// A rectangle wholly outside ends up with bottom < top or right < left, so no bytes are stored.
SavedArea saveArea(const Console& con, int top, int left, int bottom, int right) {
  SavedArea s;
  s.top = std::max(top, 0);
  s.left = std::max(left, 0);
  s.bottom = std::min(bottom, Console::kMaxRow);
  s.right = std::min(right, Console::kMaxCol);
  for (int r = s.top; r <= s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) {
      s.bytes.push_back(static_cast<uint8_t>(con.cells().ch(r, c)));
      s.bytes.push_back(con.cells().attr(r, c));
    }
  return s;
}

void restoreArea(Console& con, const SavedArea& saved) {
  size_t i = 0;
  for (int r = saved.top; r <= saved.bottom; ++r)
    for (int c = saved.left; c <= saved.right && i + 1 < saved.bytes.size(); ++c, i += 2)
      con.cells().put(r, c, static_cast<char>(saved.bytes[i]), saved.bytes[i + 1]);
}

}  // namespace quern
