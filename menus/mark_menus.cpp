// The status menu (one on/off state per item) and the multi-select menu (the
// items picked, in the order picked), on the browse-menu core.
#include <algorithm>

#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"

namespace quern {

using namespace menuvar;

namespace {

// The mark character and column of the menu state.
char fillerChar(const MenuState& menu) {
  // A handler can assign FILLER while the menu runs, so its type is checked at each use. Only its
  // first character is written.
  const Value& f = menu.var(menu.filler, kFiller);
  if (!f.isText()) argumentError(op::kStuff);
  return f.text().empty() ? ' ' : f.text()[0];
}

long fillColumn(const MenuState& menu) { return wholeOf(menu.var(menu.markColumn, kFillPositi)); }

// Writes ch at the mark column of an item; an item too short for it is left alone.
void putMark(Value& item, long column, char ch) {
  // Columns count from 1, so column 3 is index 2 of the text. The length never changes here.
  if (item.isText() && column >= 1 && column <= static_cast<long>(item.text().size()))
    item.text()[static_cast<size_t>(column - 1)] = ch;
}

// Anything but a blank counts as a mark, not just the present FILLER, so a mark still reads as one
// after FILLER changes.
bool markedAt(const Value& item, long column) {
  return item.isText() && column >= 1 && column <= static_cast<long>(item.text().size()) &&
         item.text()[static_cast<size_t>(column - 1)] != ' ';
}

// Writes ch at the mark column of every item, then redraws every row.
void markAll(const MenuState& menu, char ch) {
  // The texts are changed before the redraw, because the rows are drawn from them.
  const long column = fillColumn(menu);
  for (Value& item : menu.items()) putMark(item, column, ch);
  menu.browse().refreshAll();
}

// Redraws item N and moves the cursor down one row.
void afterToggle(const MenuState& menu) {
  // The redraw comes before the move: after down() the current row would be the next item, and the
  // toggled one would keep its old look.
  menu.browse().refreshCurrent();
  menu.browse().down();
}

// FILLER and FILLPOSITI with their defaults for empty values.
void declareMarkColumn(MenuFrame& frame, const std::optional<std::string>& filler, std::optional<long> position) {
  // A position of 0 counts as not given and becomes column 1, just as an empty filler becomes the
  // default mark.
  frame.state().filler = &frame.declare(kFiller, Value(filler && !filler->empty() ? *filler : cp("√")));
  frame.state().markColumn =
      &frame.declare(kFillPositi, Value::num(static_cast<double>(position && *position != 0 ? *position : 1)));
}

}  // namespace

void MARKMENUAR(ValueList& items, const ValueList& marks, const std::string& filler, long markColumn) {
  // Without a filler the mark column keeps whatever the items have there.
  if (filler.empty()) return;
  for (size_t i = 0; i < items.size(); ++i) {
    // An item with no entry in marks, or with one that is not a logical, is blanked as off.
    const bool on = i < marks.size() && marks[i].isLogical() && marks[i].logical();
    putMark(items[i], markColumn, on ? filler[0] : ' ');
  }
}

// MARKARRAY keeps the states as they were given, and MARKED is the working copy cut or filled to
// the number of items. With 5 items and 3 states given, Enter returns 5 states, the last two off
// unless switched on, while Esc returns the 3 that were given.
std::vector<bool> STATUSMENU(int top, int left, int bottom, int right, const Value& menuArray,
                             const StatusMenuOptions& o) {
  QUERN_ROUTINE("STATUSMENU");
  const size_t count = menuItems(menuArray).size();
  MenuFrame frame(top, left, bottom, right, menuArray, {o.title, o.menuColour, o.titleColour}, o.saver,
                  firstItemOf(std::nullopt, count));
  MenuState& menu = frame.state();
  std::vector<bool> working = o.markArray;
  working.resize(count, false);
  menu.markArray = &frame.declare(kMarkArray, listOfStates(o.markArray));
  menu.marked = &frame.declare(kMarked, listOfStates(working));
  declareMarkColumn(frame, o.filler, o.markColumn);
  // The marks go in after formatting, which has padded every item to the menu width, so a short
  // item also reaches the mark column. They go in before the view exists, so the first drawing
  // already shows them.
  frame.run(STATMENUKE, [&menu] {
    fillerChar(menu);  // FILLER is a text
    MARKMENUAR(menu.items(), menuItems(*menu.marked), menu.filler->text(), fillColumn(menu));
  });
  return statesOf(*menu.marked);
}

void STATMENUKE(int key) {
  QUERN_ROUTINE("STATMENUKE");
  const MenuState& menu = innermostMenu();
  switch (key) {
    case key::kEnter: menu.var(menu.stop, kStop) = Value(true); return;
    case key::kEsc:
      // MARKED is what STATUSMENU returns, so putting the starting states into it is what undoes
      // the toggles.
      menu.var(menu.marked, kMarked) = menu.var(menu.markArray, kMarkArray);
      menu.var(menu.stop, kStop) = Value(true);
      return;
    case key::kIns:
    case key::kSpace: {
      const long n = menu.current();
      ValueList& marked = menuItems(menu.var(menu.marked, kMarked));
      ValueList& items = menu.items();
      if (items.empty()) return;  // no item to toggle
      // Both lists are indexed by N below, and a handler may have changed N or either list, so N
      // must fit the shorter one.
      if (n < 1 || n > static_cast<long>(std::min(marked.size(), items.size()))) boundError(op::kIndex);
      Value& mark = marked[static_cast<size_t>(n - 1)];
      const bool on = mark.isLogical() && mark.logical();
      // The new character follows from the old state: an item that is on gets a blank, and only
      // then is its entry in MARKED turned over.
      putMark(items[static_cast<size_t>(n - 1)], fillColumn(menu), on ? ' ' : fillerChar(menu));
      mark = Value(!on);
      afterToggle(menu);
      return;
    }
    case '+':
    case '-': {
      // LOGFLAG is not asked here, so disabled items and rules change state along with the rest.
      for (Value& m : menuItems(menu.var(menu.marked, kMarked))) m = Value(key == '+');
      markAll(menu, key == '+' ? fillerChar(menu) : ' ');
      return;
    }
    default: moveByKey(menu, key, true);
  }
}

// Returns item numbers counted from 1. Enter with nothing marked gives the item under the cursor,
// so an empty result means Esc or an empty menu.
std::vector<long> MULTIMENU(int top, int left, int bottom, int right, const Value& menuArray,
                            const MultiMenuOptions& o) {
  QUERN_ROUTINE("MULTIMENU");
  const int first = firstItemOf(o.firstItem, menuItems(menuArray).size());
  MenuFrame frame(top, left, bottom, right, menuArray, {o.title, o.menuColour, o.titleColour},
                  Value(o.saver.isText() ? upper(o.saver.text()) : std::string()), first);
  MenuState& menu = frame.state();
  menu.marked = &frame.declare(kMarked, Value::makeList());
  frame.declare(kFirstPunkt, Value::num(first));
  declareMarkColumn(frame, o.filler, o.markColumn);
  // MULTIMENUK tells a marked item by its text, so the column is cleared first to agree with the
  // empty MARKED. Otherwise a letter already standing there would read as a mark.
  frame.run(MULTIMENUK, [&menu] {
    const long column = fillColumn(menu);
    for (Value& item : menu.items()) putMark(item, column, ' ');
  });
  // Only MULTIMENUK changes MARKED, and it holds item numbers.
  std::vector<long> picked;
  for (const Value& n : menuItems(*menu.marked)) picked.push_back(wholeOf(n));
  return picked;
}

void MULTIMENUK(int key) {
  QUERN_ROUTINE("MULTIMENUK");
  const MenuState& menu = innermostMenu();
  switch (key) {
    case key::kEnter: {
      ValueList& marked = menuItems(menu.var(menu.marked, kMarked));
      // The item under the cursor when none is marked; an empty menu has none.
      if (marked.empty() && !menu.items().empty()) marked.push_back(Value::num(static_cast<double>(menu.current())));
      menu.var(menu.stop, kStop) = Value(true);
      return;
    }
    case key::kEsc:
      // Marks made so far are dropped, so the caller gets an empty list.
      menu.var(menu.marked, kMarked) = Value::makeList();
      menu.var(menu.stop, kStop) = Value(true);
      return;
    case key::kIns:
    case key::kSpace: {
      const long n = menu.current();
      ValueList& items = menu.items();
      ValueList& marked = menuItems(menu.var(menu.marked, kMarked));
      if (items.empty()) return;  // no item to mark
      if (n < 1 || n > static_cast<long>(items.size())) boundError(op::kIndex);
      Value& item = items[static_cast<size_t>(n - 1)];
      const long column = fillColumn(menu);
      // The text at the mark column decides whether this is a mark or an unmark; MARKED is then
      // brought into line with it.
      if (markedAt(item, column)) {
        putMark(item, column, ' ');
        auto found = std::find_if(marked.begin(), marked.end(),
                                  [n](const Value& m) { return m.isNumber() && m.num() == static_cast<double>(n); });
        // Erasing keeps the order of the others: with 4, 1, 3 picked, unmarking 1 leaves 4, 3, and
        // marking it again gives 4, 3, 1.
        if (found != marked.end()) marked.erase(found);
      } else {
        putMark(item, column, fillerChar(menu));
        marked.push_back(Value::num(static_cast<double>(n)));
      }
      afterToggle(menu);
      return;
    }
    // The order of picking is lost here: 3, 1 out of four items becomes 1, 2, 3, 4.
    case '+': {
      const size_t count = menu.items().size();
      ValueList all;
      all.reserve(count);
      for (size_t i = 1; i <= count; ++i) all.push_back(Value::num(static_cast<double>(i)));
      menu.var(menu.marked, kMarked) = Value::makeList(std::move(all));
      markAll(menu, fillerChar(menu));
      return;
    }
    case '-':
      menu.var(menu.marked, kMarked) = Value::makeList();
      markAll(menu, ' ');
      return;
    default: moveByKey(menu, key, true);
  }
}

}  // namespace quern
