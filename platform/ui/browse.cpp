/*
 * Shows a window onto a list that is reached only through the caller's callbacks. A move shifts
 * the list's position at once and marks the rows it changed; redrawStep() later draws one marked
 * row per call, after any layout that is due. Between calls the list stands on the cursor row's
 * position, from which drawRow() steps away and back.
 */
#include "platform/ui/browse.h"

#include <algorithm>

namespace quern {

BrowseView::BrowseView(Console& console, int top, int left, int bottom, int right, Source source)
    : console_(console),
      top_(std::max(top, 0)),
      left_(std::max(left, 0)),
      bottom_(std::min(bottom, Console::kMaxRow)),
      right_(std::min(right, Console::kMaxCol)),
      height_(std::max(1, bottom_ - top_ + 1)),
      width_(std::max(0, right_ - left_ + 1)),
      source_(std::move(source)),
      colours_(console.colours()),
      dirty_(static_cast<size_t>(height_), true),
      dirtyCount_(height_) {}

// For k = 3 an answer of 5 counts as 3 and one of -1 as 0.
long BrowseView::skip(long k) { return std::clamp(source_.skip(k), std::min(k, 0L), std::max(k, 0L)); }

void BrowseView::markAll() {
  dirty_.assign(dirty_.size(), true);
  dirtyCount_ = height_;
}

void BrowseView::mark(int row) {
  if (dirty_[static_cast<size_t>(row)]) return;
  dirty_[static_cast<size_t>(row)] = true;
  ++dirtyCount_;
}

void BrowseView::setCursorRow(int row) {
  cursor_ = std::clamp(row - 1, 0, height_ - 1);
  layoutDue_ = true;
}

void BrowseView::layout() {
  // Steps back to learn how many positions exist above, then returns: with the cursor on row 5 and
  // two positions above it, the cursor ends on row 2.
  const long above = -skip(-cursor_);
  skip(above);
  cursor_ = static_cast<int>(above);
  markAll();
  layoutDue_ = false;
}

bool BrowseView::complete() const { return !layoutDue_ && dirtyCount_ == 0; }

bool BrowseView::redrawStep() {
  if (layoutDue_) layout();
  if (dirtyCount_ == 0) return true;
  // This finds a row because dirtyCount_ equals the number of set flags; code that changes one
  // must change the other.
  auto next = std::find(dirty_.begin(), dirty_.end(), true);  // within the screen's rows
  drawRow(static_cast<int>(next - dirty_.begin()));
  *next = false;
  --dirtyCount_;
  return complete();
}

void BrowseView::drawRow(int row) {
  const long move = row - cursor_;
  const long moved = move == 0 ? 0 : skip(move);
  std::string text;
  uint8_t attr = colours_.attr(1);
  // A shorter move means the list ends before this row, which is then blanked; only the steps
  // really made are undone.
  if (moved == move) {
    text = source_.value();
    const Colours c = source_.colours ? source_.colours() : defaultColours_;
    attr = colours_.attr(row == cursor_ ? c.second : c.first);
  }
  if (moved != 0) skip(-moved);
  text.resize(static_cast<size_t>(width_), ' ');
  const int screenRow = top_ + row;
  for (int i = 0; i < width_; ++i) console_.cells().put(screenRow, left_ + i, text[static_cast<size_t>(i)], attr);
}

void BrowseView::moveCursorTo(int row) {
  mark(cursor_);
  cursor_ = row;
  mark(cursor_);
}

void BrowseView::down() {
  startMove();
  if (skip(1) == 0) {
    hitBottom_ = true;
  } else if (cursor_ < height_ - 1) {
    moveCursorTo(cursor_ + 1);
  } else {
    console_.scroll(top_, left_, bottom_, right_, 1);
    // Rows still waiting to be drawn move with their cells. The old cursor row, now one higher, is
    // marked too so that it loses the bar.
    std::rotate(dirty_.begin(), dirty_.begin() + 1, dirty_.end());
    mark(height_ - 1);
    if (height_ > 1) mark(height_ - 2);
  }
}

void BrowseView::up() {
  startMove();
  if (skip(-1) == 0) {
    hitTop_ = true;
  } else if (cursor_ > 0) {
    moveCursorTo(cursor_ - 1);
  } else {
    console_.scroll(top_, left_, bottom_, right_, -1);
    std::rotate(dirty_.rbegin(), dirty_.rbegin() + 1, dirty_.rend());
    mark(0);
    if (height_ > 1) mark(1);
  }
}

void BrowseView::pageDown() {
  startMove();
  const long moved = skip(height_);
  if (moved == 0) {
    hitBottom_ = true;
  } else if (moved == height_) {
    markAll();  // a whole page on: the rows above the cursor are all there
  } else if (cursor_ + moved < height_) {
    // With 10 rows, the cursor on row 2 and 4 positions moved, the bar goes to row 6.
    moveCursorTo(cursor_ + static_cast<int>(moved));
  } else {
    cursor_ = height_ - 1;  // the last position, on the bottom row
    markAll();
  }
}

void BrowseView::pageUp() {
  startMove();
  const long moved = -skip(-height_);
  if (moved == 0) {
    hitTop_ = true;
  } else if (moved == height_) {
    layout();  // the list may end above the cursor's row
  } else if (cursor_ - moved >= 0) {
    moveCursorTo(cursor_ - static_cast<int>(moved));
  } else {
    cursor_ = 0;  // the first position, on the top row
    markAll();
  }
}

void BrowseView::goTop() {
  startMove();
  source_.goFirst();
  cursor_ = 0;
  markAll();
  layoutDue_ = false;
}

void BrowseView::goBottom() {
  startMove();
  source_.goLast();
  cursor_ = height_ - 1;
  // A list of 3 in 10 rows brings the cursor up from row 9 to row 2.
  layout();
}

}  // namespace quern
