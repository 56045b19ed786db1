#include "platform/ui/browse.h"

#include <algorithm>

namespace quern {

BrowseView::BrowseView(Console& console, int top, int left, int bottom, int right, Source source)
    : console_(console),
      top_(top),
      left_(left),
      bottom_(bottom),
      right_(right),
      height_(std::max(1, bottom - top + 1)),
      width_(std::max(0, right - left + 1)),
      source_(std::move(source)),
      colors_(console.colors()),
      dirty_(static_cast<size_t>(height_), true) {}

void BrowseView::setCursorRow(int row) {
  cursor_ = std::clamp(row - 1, 0, height_ - 1);
  layoutDue_ = true;
}

void BrowseView::layout() {
  const long above = -source_.skip(-cursor_);
  source_.skip(above);
  cursor_ = static_cast<int>(above);
  markAll();
  layoutDue_ = false;
}

bool BrowseView::complete() const {
  return !layoutDue_ && std::none_of(dirty_.begin(), dirty_.end(), [](bool d) { return d; });
}

bool BrowseView::redrawStep() {
  if (layoutDue_) layout();
  auto next = std::find(dirty_.begin(), dirty_.end(), true);
  if (next == dirty_.end()) return true;
  const int row = static_cast<int>(next - dirty_.begin());
  drawRow(row);
  *next = false;
  return complete();
}

void BrowseView::drawRow(int row) {
  const long move = row - cursor_;
  const long moved = move == 0 ? 0 : source_.skip(move);
  std::string text;
  uint8_t attr = colors_.attr(1);
  if (moved == move) {
    text = source_.value();
    const Colours c = source_.colours ? source_.colours() : defaultColours_;
    attr = colors_.attr(row == cursor_ ? c.second : c.first);
  }
  if (moved != 0) source_.skip(-moved);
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
  if (source_.skip(1) == 0) {
    hitBottom_ = true;
  } else if (cursor_ < height_ - 1) {
    moveCursorTo(cursor_ + 1);
  } else {
    console_.scroll(top_, left_, bottom_, right_, 1);
    std::rotate(dirty_.begin(), dirty_.begin() + 1, dirty_.end());
    mark(height_ - 1);
    if (height_ > 1) mark(height_ - 2);
  }
}

void BrowseView::up() {
  startMove();
  if (source_.skip(-1) == 0) {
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
  const long moved = source_.skip(height_);
  if (moved == 0) {
    hitBottom_ = true;
  } else if (moved == height_) {
    markAll();  // a whole page on: the rows above the cursor are all there
  } else if (cursor_ + moved < height_) {
    moveCursorTo(cursor_ + static_cast<int>(moved));
  } else {
    cursor_ = height_ - 1;  // the last position, on the bottom row
    markAll();
  }
}

void BrowseView::pageUp() {
  startMove();
  const long moved = -source_.skip(-height_);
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
  layout();
}

}  // namespace quern
