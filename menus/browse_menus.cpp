// Menu arrays and the browse menus over them: formatting, the window, the
// browse view, the key loop, the default key handler and READMENU.
#include <algorithm>

#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/console/speaker.h"
#include "platform/core/cp866.h"
#include "platform/core/text.h"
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
      if (bare && t[1] == '-') t = single;
      else if (bare && t[1] == '=') t = dbl;
      else t.erase(0, 1);
    }
    t.resize(width, ' ');
    // The item is stored before its flag, so one list given as both ends with the flags.
    items[i] = Value(std::move(t));
    flags[i] = Value(!disabled);
  }
}

void SAYMENUWIN(int top, int left, int bottom, int right, std::optional<std::string> title,
                std::optional<std::string> menuColor, std::optional<std::string> titleColor) {
  Console& con = console();
  const std::string current = con.colorText();
  const std::string menu = menuColor && !isBlankText(*menuColor) ? *menuColor : current;
  const std::string heading = titleColor && !isBlankText(*titleColor) ? *titleColor : current;
  const long width = std::max(0, right - left + 1);
  const std::string text = title && !isBlankText(*title) ? quern::left(*title, width) : "";
  con.setColor(menu);
  WINDOW(top - 1, left - 1, bottom + 1, right + 1);
  if (!text.empty()) {
    con.setColor(heading);
    con.writeAt(top - 1, left + static_cast<int>((width - static_cast<long>(text.size())) / 2), text);
  }
  con.setColor(menu);
}

std::shared_ptr<BrowseView> CREATEMENU(int top, int left, int bottom, int right, const Value& menuArray,
                                       const Value& flags) {
  const long count = static_cast<long>(menuItems(menuArray).size());
  auto setN = [](long n) { menuVar("N") = Value::num(static_cast<double>(n)); };
  BrowseView::Source source;
  // An empty list has no item to stand on: N is 0 and nothing moves.
  source.goFirst = [setN, count] { setN(std::min(1L, count)); };
  source.goLast = [setN, count] { setN(count); };
  // A handler may have put N anywhere: the move starts from the nearest item.
  source.skip = [setN, count](long k) {
    if (count == 0) return 0L;
    const long was = std::clamp(menuWhole("N"), 1L, count);
    const long n = std::clamp(was + k, 1L, count);
    setN(n);
    return n - was;
  };
  // The item and flag under N; a blank row without the bar for an N off the list.
  source.value = [menuArray] {
    const ValueList& items = *menuArray.list();
    const long n = menuWhole("N");
    if (n < 1 || n > static_cast<long>(items.size())) return std::string();
    const Value& item = items[static_cast<size_t>(n - 1)];
    return item.isText() ? item.text() : std::string();
  };
  source.colours = [flags, count] {
    const long n = menuWhole("N");
    if (n < 1 || n > count) return BrowseView::Colours{1, 1};
    const ValueList& list = menuItems(flags);
    const bool on = n > static_cast<long>(list.size()) || !list[static_cast<size_t>(n - 1)].isLogical() ||
                    list[static_cast<size_t>(n - 1)].logical();
    return on ? BrowseView::Colours{1, 2} : BrowseView::Colours{5, 5};
  };
  auto view = std::make_shared<BrowseView>(console(), top, left, bottom, right, std::move(source));
  const long n = menuWhole("N");
  view->setCursorRow(n <= view->height() ? static_cast<int>(n) : 1);
  return view;
}

void BROWSEMENU(BrowseView& browse, const Value& handler) {
  Memvars::Scope frame(memvars());
  memvars().declarePrivate("STOP", Value(false));
  Keyboard& keys = keyboard();
  int key = 0;
  for (;;) {
    const Value& stop = menuVar("STOP");
    if (stop.isLogical() && stop.logical()) break;
    bool complete = browse.redrawStep();
    bool interrupted = false;
    while (!complete) {
      if (keys.pending()) {
        interrupted = true;
        key = keys.look();
        break;
      }
      complete = browse.redrawStep();
    }
    keys.clear();
    if (!interrupted) {
      if (browse.hitTop() || browse.hitBottom()) {
        speaker().tone(87.3, 1);
        speaker().tone(40, 3.5);
      }
      key = keys.wait();
    }
    callRoutine(handler, {Value::fixed(key)}, op::kEval);
  }
}

void HANDLEMENU(int key) {
  switch (key) {
    case key::kEnter:
    case key::kEsc:
    case key::kLeft:
    case key::kRight:
      menuVar("STOP") = Value(true);
      return;
    default:
      moveByKey(key, false);
  }
}

int READMENU(int top, int left, int bottom, int right, const Value& menuArray, std::optional<long> firstPunkt,
             std::optional<std::string> title, const Value& saver, std::optional<std::string> menuColor,
             std::optional<std::string> titleColor, const Value& userBlock) {
  BrowseMenuCall call(top, left, bottom, right, menuArray, title, menuColor, titleColor);
  const int first = firstItemOf(firstPunkt, menuItems(menuArray).size());
  const Value handler = isEmpty(userBlock) ? handlerValue(HANDLEMENU) : userBlock;
  call.declare("FIRSTPUNKT", Value::num(first));
  call.declare("SAVER", Value(saver.isText() ? upper(saver.text()) : std::string()));
  call.declare("USERBLOCK", handler);
  call.declare("N", Value::num(first));
  call.run(handler);
  const int last = keyboard().last();
  return last == key::kEsc || last == key::kLeft || last == key::kRight ? 0 : static_cast<int>(menuWhole("N"));
}

}  // namespace quern
