/*
 * Runs a menu until a key ends it, and returns the chosen item's number from 1, or 0 for none. The
 * key loop turns each movement key into a target item, mostly through find(), towards() or
 * byLetter(), and moveTo() then scrolls the window and redraws what changed. start() must come
 * first, since it sets the current item and the window.
 */
#include "platform/ui/choice_list.h"

#include <algorithm>

#include "platform/core/text.h"

namespace quern {
namespace {

// Items are counted from 0 here; the caller's numbers start at 1.
class ChoiceList {
 public:
  // Both vectors are held by reference and must outlive the list; the shorter one sets the count,
  // so an index below count_ fits both.
  ChoiceList(Console& console, int top, int left, int bottom, int right, const std::vector<std::string>& items,
             const std::vector<bool>& selectable)
      : console_(console),
        top_(top),
        left_(left),
        height_(std::max(1, bottom - top + 1)),
        width_(std::max(0, right - left + 1)),
        items_(items),
        selectable_(selectable),
        count_(static_cast<int>(std::min(items.size(), selectable.size()))) {}

  int count() const { return count_; }
  bool selectable(int i) const { return i >= 0 && i < count_ && selectable_[static_cast<size_t>(i)]; }
  int current() const { return current_; }

  // The nearest selectable item from `from` on in the direction `step`, or -1.
  int find(int from, int step) const {
    // A start outside the list gives -1 at once, as for Up on item 0, and moveTo() ignores it.
    for (int i = from; i >= 0 && i < count_; i += step)
      if (selectable(i)) return i;
    return -1;
  }
  // The selectable item nearest to `target` that lies between `target` and
  // the current item (the current one when none does).
  int towards(int target) const {
    // The walk runs from the target back to the current item: with item 8 current, target 3 and
    // items 3 and 4 not selectable, it returns 5.
    const int step = target < current_ ? 1 : -1;
    for (int i = target; i != current_; i += step)
      if (selectable(i)) return i;
    return current_;
  }

  void start(int first) {
    current_ = first;
    // With 5 rows, item 3 leaves the window at the top of the list, while item 7 becomes the
    // window's first row.
    firstRow_ = current_ < height_ ? 0 : current_;
    drawAll();
  }
  // Moves the cursor to item i and scrolls the window by `scroll` rows first,
  // then as far as it takes to show the item.
  void moveTo(int i, int scroll = 0) {
    if (i < 0) return;
    // Paging down from item 2 of 20 in 5 rows shifts the window from 0 to 5, so item 7 keeps the
    // cursor on the third row. The inner max keeps the upper bound from going negative when the
    // list is shorter than the window.
    int first = scroll == 0 ? firstRow_ : std::clamp(firstRow_ + scroll, 0, std::max(0, count_ - height_));
    if (i < first) first = i;
    if (i >= first + height_) first = i - height_ + 1;
    const int old = current_;
    // Set before drawing, because drawRow() picks the cursor's colour by comparing with current_.
    current_ = i;
    if (first != firstRow_) {
      firstRow_ = first;
      drawAll();
    } else {
      drawItem(old);
      drawItem(current_);
    }
  }
  int windowTop() const { return firstRow_; }
  int windowBottom() const { return std::min(firstRow_ + height_, count_) - 1; }
  int height() const { return height_; }

  // The next selectable item after the current one that begins with ch,
  // searching on from the top after the last; -1 when none does.
  int byLetter(char ch) const {
    const char wanted = upperChar(ch);
    // The last step, k = count_, comes back to the current item, so a sole match returns itself.
    for (int k = 1; k <= count_; ++k) {
      const int i = (current_ + k) % count_;
      const std::string& t = items_[static_cast<size_t>(i)];
      if (selectable(i) && !t.empty() && upperChar(t[0]) == wanted) return i;
    }
    return -1;
  }

  void drawAll() {
    for (int r = 0; r < height_; ++r) drawRow(r);
  }

 private:
  void drawItem(int i) {
    if (i >= firstRow_ && i < firstRow_ + height_) drawRow(i - firstRow_);
  }
  void drawRow(int r) {
    const int i = firstRow_ + r;
    const ColourSetting& colours = console_.colours();
    std::string text;
    uint8_t attr = colours.standard();
    if (i < count_) {
      text = items_[static_cast<size_t>(i)];
      attr = !selectable(i) ? colours.attr(5) : (i == current_ ? colours.enhanced() : colours.standard());
    }
    text.resize(static_cast<size_t>(width_), ' ');
    for (int c = 0; c < width_; ++c) console_.cells().put(top_ + r, left_ + c, text[static_cast<size_t>(c)], attr);
  }

  Console& console_;
  int top_, left_, height_, width_;
  const std::vector<std::string>& items_;
  const std::vector<bool>& selectable_;
  int count_;
  int current_ = -1;
  int firstRow_ = 0;
};

}  // namespace

int runChoiceList(Console& console, Keyboard& keyboard, int top, int left, int bottom, int right,
                  const std::vector<std::string>& items, const std::vector<bool>& selectable, int first) {
  ChoiceList list(console, top, left, bottom, right, items, selectable);
  const int firstSelectable = list.find(0, 1);
  // Without a selectable item the list is drawn and 0 returned without waiting for a key.
  if (firstSelectable < 0) {
    list.start(0);
    return 0;
  }
  // The count is at least 1 here, so the clamp's bounds are in order; a `first` of 0 or less means
  // the first item.
  const int wanted = std::clamp(first, 1, list.count()) - 1;
  list.start(list.selectable(wanted) ? wanted : firstSelectable);
  for (;;) {
    const int k = keyboard.wait();
    const int cur = list.current();
    switch (k) {
      case key::kEnter: return cur + 1;
      case key::kEsc:
      case key::kLeft:
      case key::kRight: return 0;
      case key::kUp: list.moveTo(list.find(cur - 1, -1)); break;
      case key::kDown: list.moveTo(list.find(cur + 1, 1)); break;
      case key::kPgUp: list.moveTo(list.towards(std::max(0, cur - list.height())), -list.height()); break;
      case key::kPgDn: list.moveTo(list.towards(std::min(list.count() - 1, cur + list.height())), list.height()); break;
      case key::kHome:
      case key::kCtrlPgUp: list.moveTo(firstSelectable); break;
      case key::kEnd:
      case key::kCtrlPgDn: list.moveTo(list.find(list.count() - 1, -1)); break;
      case key::kCtrlHome: list.moveTo(list.towards(list.windowTop())); break;
      case key::kCtrlEnd: list.moveTo(list.towards(list.windowBottom())); break;
      default:
        // A character that no selectable item begins with gives -1, which leaves the cursor where
        // it is.
        if (k >= 32 && k <= 127) list.moveTo(list.byLetter(static_cast<char>(k)));
        break;
    }
  }
}

}  // namespace quern
