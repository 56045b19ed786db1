// What the browse menus share while one of them runs: the menu state, kept as
// private variables of the menu call's own frame, so that a key handler reads
// and changes them by name (MENUARRAY, LOGFLAG, N, B, STOP, the arguments) and
// a menu opened by a handler has its own state, the outer one intact after it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/core/value.h"
#include "platform/script/memvars.h"
#include "platform/ui/browse.h"

namespace quern {

// The visible variable of the menu state, or the error of a missing variable.
Value& menuVar(std::string_view name);
// A number of the menu state as a whole number (N, FILLPOSITI).
long menuWhole(std::string_view name);
// The menu array's items, or the argument error of an array access.
ValueList& menuItems(const Value& menuArray);

// The browse view as a value (the menu state's B), opaque to expressions: the
// menu routines and key handlers find the view in it.
Value browseValue(std::shared_ptr<BrowseView> view);
// The browse view a value holds, or the argument error of `operation`.
BrowseView& browseOf(const Value& b, std::string_view operation);

// The cursor moves of the browse menus' key handlers: Up, Down, PgUp (only
// when N is not 1), PgDn (also on the last item when `pageDownAtLast`), End
// and Ctrl-PgDn, Home and Ctrl-PgUp. False for any other key.
bool moveByKey(int key, bool pageDownAtLast);

// One call of a browse menu: saves the screen and the colour setting, opens the
// frame of the menu state and declares in it the menu area, the menu array,
// TITLE, MENUCOLOR and TITLECOLOR.
// Gives the colour setting back at the end, and the screen unless SAVER begins
// with "SAVE" in any letter case.
class BrowseMenuCall {
 public:
  BrowseMenuCall(int top, int left, int bottom, int right, const Value& menuArray,
                 const std::optional<std::string>& title, const std::optional<std::string>& menuColor,
                 const std::optional<std::string>& titleColor);
  ~BrowseMenuCall();
  BrowseMenuCall(const BrowseMenuCall&) = delete;
  BrowseMenuCall& operator=(const BrowseMenuCall&) = delete;

  void declare(std::string_view name, Value v) { memvars().declarePrivate(name, std::move(v)); }
  // FORMMENUAR over the menu array into LOGFLAG (declared here), then
  // `afterFormat`, SAYMENUWIN with TITLE, MENUCOLOR and TITLECOLOR, B from
  // CREATEMENU, and the key loop with `handler`.
  void run(const Value& handler, const std::function<void()>& afterFormat = {});

 private:
  Console::Saved screen_;
  std::string color_;
  Memvars::Scope scope_;
};

// FIRSTPUNKT: missing or not above 0 is 1; past the last item, the last; 0
// for an empty menu, which has no item to stand on.
int firstItemOf(std::optional<long> first, size_t count);
// A key handler of ours as the value a key loop calls.
Value handlerValue(void (*handler)(int));

// SAVER as the menus read it: a text that begins with "SAVE" in any letter case.
bool keepsWindow(const Value& saver);
// An optional text argument of a menu: nothing for an empty value or a non-text.
std::optional<std::string> textOrNothing(const Value& v);

}  // namespace quern
