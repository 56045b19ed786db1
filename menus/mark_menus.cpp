// The status menu (one on/off state per item) and the multi-select menu (the
// items picked, in the order picked), on the browse-menu core.
#include <algorithm>

#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {
namespace {

// The mark character and column of the menu state.
char fillerChar() {
  const Value& f = menuVar("FILLER");
  if (!f.isText()) argumentError(op::kStuff);
  return f.text().empty() ? ' ' : f.text()[0];
}

// Writes ch at the mark column of an item; an item too short for it is left alone.
void putMark(Value& item, long column, char ch) {
  if (item.isText() && column >= 1 && column <= static_cast<long>(item.text().size()))
    item.text()[static_cast<size_t>(column - 1)] = ch;
}

bool markedAt(const Value& item, long column) {
  return item.isText() && column >= 1 && column <= static_cast<long>(item.text().size()) &&
         item.text()[static_cast<size_t>(column - 1)] != ' ';
}

// Writes ch at the mark column of every item, then redraws every row.
void markAll(char ch) {
  const long column = menuWhole("FILLPOSITI");
  for (Value& item : menuItems(menuVar("MENUARRAY"))) putMark(item, column, ch);
  browseOf(menuVar("B"), op::kBrowseVariable).refreshAll();
}

// Redraws item N and moves the cursor down one row.
void afterToggle() {
  BrowseView& b = browseOf(menuVar("B"), op::kBrowseVariable);
  b.refreshCurrent();
  b.down();
}

// FILLER and FILLPOSITI with their defaults for empty values.
void declareMarkColumn(BrowseMenuCall& call, const std::optional<std::string>& filler,
                       std::optional<long> position) {
  call.declare("FILLER", Value(filler && !filler->empty() ? *filler : cp("√")));
  call.declare("FILLPOSITI", Value::num(static_cast<double>(position && *position != 0 ? *position : 1)));
}

}  // namespace

void MARKMENUAR(ValueList& items, const ValueList& marks, const std::string& filler, long fillPositi) {
  if (filler.empty()) return;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool on = i < marks.size() && marks[i].isLogical() && marks[i].logical();
    putMark(items[i], fillPositi, on ? filler[0] : ' ');
  }
}

Value STATUSMENU(int top, int left, int bottom, int right, const Value& menuArray, const Value& markArray,
                 std::optional<std::string> filler, std::optional<long> fillPositi, std::optional<std::string> title,
                 const Value& saver, std::optional<std::string> menuColor, std::optional<std::string> titleColor) {
  BrowseMenuCall call(top, left, bottom, right, menuArray, title, menuColor, titleColor);
  const Value marks = markArray.isList() && !markArray.list()->empty() ? markArray : Value::makeList();
  ValueList working = *marks.list();
  working.resize(menuItems(menuArray).size(), Value(false));
  call.declare("MARKARRAY", marks);
  call.declare("MARKED", Value::makeList(std::move(working)));
  declareMarkColumn(call, filler, fillPositi);
  call.declare("SAVER", saver);
  call.declare("N", Value::num(1));
  call.run(handlerValue(STATMENUKE), [] {
    fillerChar();  // FILLER is a text
    MARKMENUAR(menuItems(menuVar("MENUARRAY")), menuItems(menuVar("MARKED")), menuVar("FILLER").text(),
               menuWhole("FILLPOSITI"));
  });
  return menuVar("MARKED");
}

void STATMENUKE(int key) {
  switch (key) {
    case key::kEnter:
      menuVar("STOP") = Value(true);
      return;
    case key::kEsc:
      menuVar("MARKED") = menuVar("MARKARRAY");
      menuVar("STOP") = Value(true);
      return;
    case key::kIns:
    case key::kSpace: {
      const long n = menuWhole("N");
      ValueList& marked = menuItems(menuVar("MARKED"));
      ValueList& items = menuItems(menuVar("MENUARRAY"));
      if (items.empty()) return;  // no item to toggle
      if (n < 1 || n > static_cast<long>(std::min(marked.size(), items.size()))) boundError(op::kIndex);
      Value& mark = marked[static_cast<size_t>(n - 1)];
      const bool on = mark.isLogical() && mark.logical();
      putMark(items[static_cast<size_t>(n - 1)], menuWhole("FILLPOSITI"), on ? ' ' : fillerChar());
      mark = Value(!on);
      afterToggle();
      return;
    }
    case '+':
    case '-': {
      for (Value& m : menuItems(menuVar("MARKED"))) m = Value(key == '+');
      markAll(key == '+' ? fillerChar() : ' ');
      return;
    }
    default:
      moveByKey(key, true);
  }
}

Value MULTIMENU(int top, int left, int bottom, int right, const Value& menuArray, std::optional<long> firstPunkt,
                std::optional<std::string> title, std::optional<std::string> filler, std::optional<long> fillPositi,
                const Value& saver, std::optional<std::string> menuColor, std::optional<std::string> titleColor) {
  BrowseMenuCall call(top, left, bottom, right, menuArray, title, menuColor, titleColor);
  const int first = firstItemOf(firstPunkt, menuItems(menuArray).size());
  call.declare("MARKED", Value::makeList());
  call.declare("FIRSTPUNKT", Value::num(first));
  call.declare("N", Value::num(first));
  call.declare("SAVER", Value(saver.isText() ? upper(saver.text()) : std::string()));
  declareMarkColumn(call, filler, fillPositi);
  call.run(handlerValue(MULTIMENUK), [] {
    const long column = menuWhole("FILLPOSITI");
    for (Value& item : menuItems(menuVar("MENUARRAY"))) putMark(item, column, ' ');
  });
  return menuVar("MARKED");
}

void MULTIMENUK(int key) {
  switch (key) {
    case key::kEnter: {
      ValueList& marked = menuItems(menuVar("MARKED"));
      // The item under the cursor when none is marked; an empty menu has none.
      if (marked.empty() && !menuItems(menuVar("MENUARRAY")).empty())
        marked.push_back(Value::num(static_cast<double>(menuWhole("N"))));
      menuVar("STOP") = Value(true);
      return;
    }
    case key::kEsc:
      menuVar("MARKED") = Value::makeList();
      menuVar("STOP") = Value(true);
      return;
    case key::kIns:
    case key::kSpace: {
      const long n = menuWhole("N");
      ValueList& items = menuItems(menuVar("MENUARRAY"));
      ValueList& marked = menuItems(menuVar("MARKED"));
      if (items.empty()) return;  // no item to mark
      if (n < 1 || n > static_cast<long>(items.size())) boundError(op::kIndex);
      Value& item = items[static_cast<size_t>(n - 1)];
      const long column = menuWhole("FILLPOSITI");
      if (markedAt(item, column)) {
        putMark(item, column, ' ');
        auto found = std::find_if(marked.begin(), marked.end(),
                                  [n](const Value& m) { return m.isNumber() && m.num() == static_cast<double>(n); });
        if (found != marked.end()) marked.erase(found);
      } else {
        putMark(item, column, fillerChar());
        marked.push_back(Value::num(static_cast<double>(n)));
      }
      afterToggle();
      return;
    }
    case '+': {
      const size_t count = menuItems(menuVar("MENUARRAY")).size();
      ValueList all;
      all.reserve(count);
      for (size_t i = 1; i <= count; ++i) all.push_back(Value::num(static_cast<double>(i)));
      menuVar("MARKED") = Value::makeList(std::move(all));
      markAll(fillerChar());
      return;
    }
    case '-':
      menuVar("MARKED") = Value::makeList();
      markAll(' ');
      return;
    default:
      moveByKey(key, true);
  }
}

}  // namespace quern
