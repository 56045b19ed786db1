// Menu arrays and the browse menus over them: formatting, the window, the
// browse view, the key loop, the default key handler and READMENU.
#include <algorithm>

#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "windows/windows.h"

namespace quern {

void FORMMENUAR(int left, int right, ValueList& items, ValueList& flags) {
  if (flags.size() < items.size()) boundError(op::kIndex);
  // Columns off the screen are never shown: the items are made as wide as the part on it.
  const size_t width = static_cast<size_t>(std::max(0, std::min(right, Console::kMaxCol) - std::max(left, 0) + 1));
  const std::string single(width, cp("─")[0]);
  const std::string dbl(width, cp("═")[0]);
  for (size_t i = 0; i < items.size(); ++i) {
    if (isEmpty(items[i])) items[i] = Value(std::string());
    if (!items[i].isText()) argumentError(op::kSubstr);
    std::string t = items[i].text();
    const bool disabled = !t.empty() && t[0] == '\\';
    if (disabled) {
      const bool bare = t.size() > 1 && trimRight(t).size() == 2;
      if (bare && t[1] == '-')
        t = single;
      else if (bare && t[1] == '=')
        t = dbl;
      else
        t.erase(0, 1);
    }
    t.resize(width, ' ');
    // The item is stored before its flag, so one list given as both ends with the flags.
    items[i] = Value(std::move(t));
    flags[i] = Value(!disabled);
  }
}

void SAYMENUWIN(int top, int left, int bottom, int right, std::optional<std::string> title,
                std::optional<std::string> menuColour, std::optional<std::string> titleColour) {
  QUERN_ROUTINE("SAYMENUWIN");
  Console& con = console();
  const std::string current = con.colourText();
  const std::string menu = menuColour && !isBlankText(*menuColour) ? *menuColour : current;
  const std::string heading = titleColour && !isBlankText(*titleColour) ? *titleColour : current;
  const long width = std::max(0, right - left + 1);
  const std::string text = title && !isBlankText(*title) ? quern::left(*title, width) : "";
  con.setColour(menu);
  WINDOW(top - 1, left - 1, bottom + 1, right + 1);
  if (!text.empty()) {
    con.setColour(heading);
    con.writeAt(top - 1, left + static_cast<int>((width - static_cast<long>(text.size())) / 2), text);
  }
  con.setColour(menu);
}

std::shared_ptr<BrowseView> CREATEMENU(int top, int left, int bottom, int right, const Value& menuArray,
                                       const Value& flags) {
  QUERN_ROUTINE("CREATEMENU");
  // A view made by a caller's own code: its N is whatever variable of that name is visible.
  return menuView(top, left, bottom, right, menuArray, flags, []() -> Value& { return visibleVariable(menuvar::kN); });
}

void BROWSEMENU(BrowseView& browse, const Value& handler) {
  QUERN_ROUTINE("BROWSEMENU");
  Memvars::Scope frame(memvars());
  Memvars& vars = memvars();
  // A menu put together by a caller's code: its variables are the caller's, found once.
  MenuState menu;
  menu.view = &browse;
  menu.stop = &vars.declarePrivate(menuvar::kStop, Value(false));
  menu.n = vars.find(menuvar::kN);
  menu.menuArray = vars.find(menuvar::kMenuArray);
  menu.marked = vars.find(menuvar::kMarked);
  menu.markArray = vars.find(menuvar::kMarkArray);
  menu.filler = vars.find(menuvar::kFiller);
  menu.markColumn = vars.find(menuvar::kFillPositi);
  runKeyLoop(menu, [&handler](int key) { callRoutine(handler, {Value::fixed(key)}, op::kEval, routineTable()); });
}

void HANDLEMENU(int key) {
  QUERN_ROUTINE("HANDLEMENU");
  const MenuState& menu = innermostMenu();
  switch (key) {
    case key::kEnter:
    case key::kEsc:
    case key::kLeft:
    case key::kRight: menu.var(menu.stop, menuvar::kStop) = Value(true); return;
    default: moveByKey(menu, key, false);
  }
}

long READMENU(int top, int left, int bottom, int right, const Value& menuArray, const ReadMenuOptions& o) {
  QUERN_ROUTINE("READMENU");
  const int first = firstItemOf(o.firstItem, menuItems(menuArray).size());
  MenuFrame frame(top, left, bottom, right, menuArray, {o.title, o.menuColour, o.titleColour},
                  Value(o.saver.isText() ? upper(o.saver.text()) : std::string()), first);
  frame.declare(menuvar::kFirstPunkt, Value::num(first));
  const bool ours = isEmpty(o.userBlock);
  frame.declare(menuvar::kUserBlock, ours ? handlerValue(HANDLEMENU) : o.userBlock);
  // Our own handler is called directly; only a caller's goes through the call of a routine.
  if (ours)
    frame.run(HANDLEMENU);
  else
    frame.run([&o](int key) { callRoutine(o.userBlock, {Value::fixed(key)}, op::kEval, routineTable()); });
  const int last = keyboard().last();
  return last == key::kEsc || last == key::kLeft || last == key::kRight ? 0 : frame.state().current();
}

}  // namespace quern
