// The browse view: a scrolling display of rows over a screen rectangle with a
// cursor bar. It knows nothing of the list it shows: callbacks move the list's
// position (to the first, to the last, by a signed count) and give the text and
// colours of the position they stand on. Drawing goes in steps, one row each,
// so a caller can stop between steps when a key is waiting; every move redraws
// at most the rows it changed (a scroll by one row moves the cells and draws one).
// The rectangle is clipped to the screen first, so rows and columns off the
// screen are no part of the view and cost nothing; a redraw step takes a time
// of its own, whatever the rectangle asked for.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/console.h"

namespace quern {

class BrowseView {
 public:
  // Numbers of two entries of the view's colour setting: a plain row, the cursor row.
  using Colours = std::pair<int, int>;
  struct Source {
    std::function<void()> goFirst;
    std::function<void()> goLast;
    // Moves by a signed count and returns the count actually moved (the view
    // takes an answer beyond the count, or of the other sign, as no move).
    std::function<long(long)> skip;
    // The text and the colours of the position the list stands on.
    std::function<std::string()> value;
    std::function<Colours()> colours;  // empty: the default colours
  };

  BrowseView(Console& console, int top, int left, int bottom, int right, Source source);

  void setColourSetting(std::string_view setting) { colours_.set(setting); }
  void setDefaultColours(Colours colours) { defaultColours_ = colours; }
  // The cursor's row within the rectangle, from 1; the rows above it are
  // filled from the list when it is drawn next (fewer when the list runs out).
  void setCursorRow(int row);
  int cursorRow() const { return cursor_ + 1; }
  int height() const { return height_; }

  // Draws one row that needs it; true once the display is complete.
  bool redrawStep();
  bool complete() const;
  // Whether the last move ran into the first or into the last position.
  bool hitTop() const { return hitTop_; }
  bool hitBottom() const { return hitBottom_; }

  void up();
  void down();
  void pageUp();
  void pageDown();
  void goTop();
  void goBottom();
  void refreshCurrent() { mark(cursor_); }
  void refreshAll() { layoutDue_ = true; }

 private:
  void startMove() { hitTop_ = hitBottom_ = false; }
  // The source's skip, its answer kept between 0 and k.
  long skip(long k);
  void markAll();
  void mark(int row);
  void moveCursorTo(int row);
  // Puts as many positions above the cursor as its row asks, or as there are.
  void layout();
  void drawRow(int row);

  Console& console_;
  int top_, left_, bottom_, right_;
  int height_, width_;
  Source source_;
  ColourSetting colours_;
  Colours defaultColours_{1, 2};
  int cursor_ = 0;  // row of the cursor, from 0
  std::vector<bool> dirty_;
  int dirtyCount_ = 0;  // rows marked in dirty_
  bool layoutDue_ = true;
  bool hitTop_ = false;
  bool hitBottom_ = false;
};

}  // namespace quern
