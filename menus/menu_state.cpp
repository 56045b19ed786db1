/*
 * Carries a browse menu from its opening to its end. MenuFrame saves the screen and declares the
 * menu variables, its run() formats the items, draws the window, builds the view and enters the
 * key loop, and its destructor puts the screen and colour back. View, loop and handlers share
 * their data through the variables MenuState points to: the view's callbacks move N, a handler
 * sets STOP, and the loop tests it before each redraw. ActiveMenu links each running menu to the
 * one around it, which lets a handler that is given only a key find its state.
 */
#include "menus/menu_state.h"

#include <algorithm>
#include <cmath>

#include "menus/menus.h"
#include "platform/console/speaker.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/routines.h"

namespace quern {

Value& MenuState::var(Value* slot, std::string_view name) const {
  if (slot == nullptr) noVariable(name);
  return *slot;
}

BrowseView& MenuState::browse() const {
  if (view == nullptr) noVariable(menuvar::kB);
  return *view;
}

long MenuState::current() const { return wholeOf(var(n, menuvar::kN)); }

ValueList& MenuState::items() const { return menuItems(var(menuArray, menuvar::kMenuArray)); }

namespace {

// The menus open in one runtime, each runtime its own: the innermost one's state.
struct OpenMenus {
  MenuState* innermost = nullptr;
};

// Gives the pointer itself by reference, so ActiveMenu can both read and replace it.
MenuState*& innermost() { return Runtime::current().state<OpenMenus>().innermost; }

// Outside any menu: every slot empty, and nothing can fill one.
constexpr MenuState kNoMenu{};

}  // namespace

// The previous menu is remembered before the new one takes its place, so nested menus form a
// stack. They must end in reverse order, and state must outlive this object.
ActiveMenu::ActiveMenu(MenuState& state) : outer_(innermost()) { innermost() = &state; }
ActiveMenu::~ActiveMenu() { innermost() = outer_; }

// A built-in handler called outside a menu gets kNoMenu and ends in the missing variable error as
// soon as it uses a slot.
const MenuState& innermostMenu() { return innermost() != nullptr ? *innermost() : kNoMenu; }

long wholeOf(const Value& v) {
  // NaN has to be refused before the clamp, which would pass it on to a cast with no defined
  // result. The cast drops the fraction: 2.9 gives 2.
  if (!v.isNumber() || !std::isfinite(v.num())) argumentError(op::kAdd);
  return static_cast<long>(std::clamp(v.num(), -1e15, 1e15));
}

ValueList& menuItems(const Value& menuArray) {
  if (!menuArray.isList()) argumentError(op::kIndex);
  return *menuArray.list();
}

Value listOfStates(const std::vector<bool>& states) {
  ValueList list;
  list.reserve(states.size());
  for (bool on : states) list.emplace_back(on);
  return Value::makeList(std::move(list));
}

std::vector<bool> statesOf(const Value& list) {
  std::vector<bool> states;
  if (!list.isList()) return states;
  states.reserve(list.list()->size());
  for (const Value& v : *list.list()) states.push_back(v.isLogical() && v.logical());
  return states;
}

Value listOfNumbers(const std::vector<long>& numbers) {
  ValueList list;
  list.reserve(numbers.size());
  for (long n : numbers) list.push_back(Value::num(static_cast<double>(n)));
  return Value::makeList(std::move(list));
}

std::shared_ptr<BrowseView> menuView(int top, int left, int bottom, int right, const Value& menuArray,
                                     const Value& flags, std::function<Value&()> n) {
  // The count is taken once, so the view moves within the length the list had when the view was
  // made.
  const long count = static_cast<long>(menuItems(menuArray).size());
  auto setN = [n](long to) { n() = Value::num(static_cast<double>(to)); };
  BrowseView::Source source;
  // An empty list has no item to stand on: N is 0 and nothing moves.
  source.goFirst = [setN, count] { setN(std::min(1L, count)); };
  source.goLast = [setN, count] { setN(count); };
  // A handler may have put N anywhere: the move starts from the nearest item.
  source.skip = [n, setN, count](long k) {
    if (count == 0) return 0L;
    const long was = std::clamp(wholeOf(n()), 1L, count);
    // The return value is the distance really moved: with 5 items and N at 4, a skip of 3 sets N
    // to 5 and returns 1. With N at 9, a skip of -1 starts from 5, sets 4 and returns -1.
    const long to = std::clamp(was + k, 1L, count);
    setN(to);
    return to - was;
  };
  // The item and flag under N; a blank row without the bar for an N off the list.
  source.value = [n, menuArray] {
    // No list check is needed: menuItems made it when the view was built, and the callback holds
    // its own Value.
    const ValueList& items = *menuArray.list();
    const long at = wholeOf(n());
    if (at < 1 || at > static_cast<long>(items.size())) return std::string();
    const Value& item = items[static_cast<size_t>(at - 1)];
    return item.isText() ? item.text() : std::string();
  };
  source.colours = [n, flags, count] {
    const long at = wholeOf(n());
    if (at < 1 || at > count) return BrowseView::Colours{1, 1};
    const ValueList& list = menuItems(flags);
    // Only a flag that is a logical false disables an item; a missing flag or one of another type
    // leaves it enabled. A disabled item gets the same colour twice, so the bar does not show on
    // it.
    const bool on = at > static_cast<long>(list.size()) || !list[static_cast<size_t>(at - 1)].isLogical() ||
                    list[static_cast<size_t>(at - 1)].logical();
    return on ? BrowseView::Colours{1, 2} : BrowseView::Colours{5, 5};
  };
  auto view = std::make_shared<BrowseView>(console(), top, left, bottom, right, std::move(source));
  const long at = wholeOf(n());
  // An item that fits in the first screenful starts on its own row, with the items before it
  // above: in a view of 10 rows, item 7 is on row 7. Item 14 starts on row 1.
  view->setCursorRow(at <= view->height() ? static_cast<int>(at) : 1);
  return view;
}

namespace {

// Kept inside the code block of B, so the view can be found again from the
// value; evaluating the block does nothing.
struct BrowseHandle {
  std::shared_ptr<BrowseView> owned;
  std::weak_ptr<BrowseView> view;
  Value operator()(std::vector<Value>&) const { return Value(); }
};

}  // namespace

Value browseValue(const std::shared_ptr<BrowseView>& view, bool owner) {
  // Without an owner only the weak pointer is set, so a copy of B kept after the menu does not
  // hold the view, and browseOf then fails to lock it.
  return Value::makeBlock(BrowseHandle{owner ? view : nullptr, view});
}

std::shared_ptr<BrowseView> browseOf(const Value& b, std::string_view operation) {
  // target() gives null for a block that holds any other callable, so an ordinary code block is
  // refused as well.
  const BrowseHandle* handle = b.isBlock() ? b.block()->target<BrowseHandle>() : nullptr;
  std::shared_ptr<BrowseView> view = handle != nullptr ? handle->view.lock() : nullptr;
  if (view == nullptr) argumentError(operation);
  return view;
}

void runKeyLoop(MenuState& state, const std::function<void(int)>& handler) {
  ActiveMenu active(state);
  BrowseView& browse = state.browse();
  // A reference, not a copy: the handler's assignment to STOP must be seen by the next test of the
  // loop.
  const Value& stop = state.var(state.stop, menuvar::kStop);
  Keyboard& keys = keyboard();
  int key = 0;
  while (!(stop.isLogical() && stop.logical())) {
    // The redraw goes in steps so that a key can cut it short. One step is made before keys are
    // looked at, so a held key cannot stop the drawing altogether.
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
    // Drops the keys typed ahead, so a held key does not run on after its release. The key that
    // interrupted is already in hand, which is why look() comes first.
    keys.clear();
    // After an interruption there is a key to handle, so both the bump and the wait are skipped.
    if (!interrupted) {
      if (browse.hitTop() || browse.hitBottom()) {
        speaker().tone(87.3, 1);
        speaker().tone(40, 3.5);
      }
      key = keys.wait();
    }
    handler(key);
  }
}

bool moveByKey(const MenuState& menu, int key, bool pageDownAtLast) {
  switch (key) {
    case key::kUp: menu.browse().up(); return true;
    case key::kDown: menu.browse().down(); return true;
    case key::kPgDn:
      // HANDLEMENU passes false, so there PgDn does nothing on the last item; the mark menus pass
      // true and page down regardless.
      if (pageDownAtLast || menu.current() != static_cast<long>(menu.items().size())) menu.browse().pageDown();
      return true;
    case key::kPgUp:
      if (menu.current() != 1) menu.browse().pageUp();
      return true;
    case key::kEnd:
    case key::kCtrlPgDn: menu.browse().goBottom(); return true;
    case key::kHome:
    case key::kCtrlPgUp: menu.browse().goTop(); return true;
    default: return false;
  }
}

int firstItemOf(std::optional<long> first, size_t count) {
  // Handled apart because std::clamp needs its lower bound not above the upper one, and here they
  // would be 1 and 0. With 5 items, -2 gives 1 and 9 gives 5.
  if (count == 0) return 0;
  return static_cast<int>(std::clamp(first.value_or(1), 1L, static_cast<long>(count)));
}

Value handlerValue(void (*handler)(int)) {
  return Value::makeBlock([handler](std::vector<Value>& args) {
    handler(intArg(args, 0, op::kEval));
    return Value();
  });
}

bool keepsWindow(const Value& saver) { return saver.isText() && upper(left(saver.text(), 4)) == "SAVE"; }

std::optional<std::string> textOrNothing(const Value& v) {
  if (!v.isText() || isBlankText(v.text())) return std::nullopt;
  return v.text();
}

namespace {

Value textOrNil(const std::optional<std::string>& t) { return t ? Value(*t) : Value(); }

}  // namespace

// The order of the members matters. Screen and colour are saved first, and scope_ opens before the
// first declare(), so the variables belong to this menu's frame. LOGFLAG starts with one empty
// entry for each item, since FORMMENUAR refuses a shorter list. The view is declared last and so
// is released before the scope that holds its N.
MenuFrame::MenuFrame(int top, int left, int bottom, int right, const Value& menuArray, const MenuLook& look,
                     Value saver, long first)
    : screen_(console().save()),
      colour_(console().colourText()),
      scope_(memvars()),
      top_(top),
      left_(left),
      bottom_(bottom),
      right_(right),
      b_(declare(menuvar::kB, Value())),
      logFlag_(declare(menuvar::kLogFlag, Value::makeList(ValueList(menuItems(menuArray).size())))),
      title_(declare(menuvar::kTitle, textOrNil(look.title))),
      menuColour_(declare(menuvar::kMenuColour, textOrNil(look.menuColour))),
      titleColour_(declare(menuvar::kTitleColour, textOrNil(look.titleColour))),
      saver_(declare(menuvar::kSaver, std::move(saver))) {
  declare(menuvar::kYTop, Value::num(top));
  declare(menuvar::kXLeft, Value::num(left));
  declare(menuvar::kYBottom, Value::num(bottom));
  declare(menuvar::kXRight, Value::num(right));
  state_.menuArray = &declare(menuvar::kMenuArray, menuArray);
  state_.n = &declare(menuvar::kN, Value::num(static_cast<double>(first)));
}

MenuFrame::~MenuFrame() {
  // SAVER is read now, through its reference and while the scope is still open, so a handler can
  // decide during the menu whether the window stays.
  if (!keepsWindow(saver_)) console().restore(screen_);
  console().setColour(colour_);
}

void MenuFrame::run(const std::function<void(int)>& handler, const std::function<void()>& afterFormat) {
  // The view is built on this value. A handler that assigns another array to MENUARRAY changes
  // what items() gives, not what this view draws.
  const Value menuArray = *state_.menuArray;
  FORMMENUAR(left_, right_, menuItems(menuArray), *logFlag_.list());
  if (afterFormat) afterFormat();
  SAYMENUWIN(top_, left_, bottom_, right_, textOrNothing(title_), textOrNothing(menuColour_),
             textOrNothing(titleColour_));
  Value& n = *state_.n;
  view_ = menuView(top_, left_, bottom_, right_, menuArray, logFlag_, [&n]() -> Value& { return n; });
  b_ = browseValue(view_, false);
  // A bare pointer is enough, as view_ keeps the view alive as long as the frame.
  state_.view = view_.get();
  // STOP must be declared before the loop, which reads it at once, and it starts as false so that
  // the menu is drawn at least once.
  state_.stop = &declare(menuvar::kStop, Value(false));
  runKeyLoop(state_, handler);
}

}  // namespace quern
