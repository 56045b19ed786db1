// What the browse menus share while one of them runs: the menu state, kept as
// private variables of the menu call's own frame, so that a key handler reads
// and changes them by name (MENUARRAY, LOGFLAG, N, B, STOP, the arguments) and
// a menu opened by a handler has its own state, the outer one intact after it.
// The menu's own code declares each variable once and keeps a reference to it,
// so it never looks a name up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/core/value.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/ui/browse.h"

namespace quern {

// The names under which a key handler sees the menu state.
namespace menuvar {
inline constexpr std::string_view kN = "N";
inline constexpr std::string_view kStop = "STOP";
inline constexpr std::string_view kB = "B";
inline constexpr std::string_view kMenuArray = "MENUARRAY";
inline constexpr std::string_view kLogFlag = "LOGFLAG";
inline constexpr std::string_view kYTop = "YTOP";
inline constexpr std::string_view kXLeft = "XLEFT";
inline constexpr std::string_view kYBottom = "YBOTTOM";
inline constexpr std::string_view kXRight = "XRIGHT";
inline constexpr std::string_view kFirstPunkt = "FIRSTPUNKT";
inline constexpr std::string_view kTitle = "TITLE";
inline constexpr std::string_view kSaver = "SAVER";
inline constexpr std::string_view kMenuColour = "MENUCOLOR";
inline constexpr std::string_view kTitleColour = "TITLECOLOR";
inline constexpr std::string_view kUserBlock = "USERBLOCK";
inline constexpr std::string_view kFiller = "FILLER";
inline constexpr std::string_view kFillPositi = "FILLPOSITI";
inline constexpr std::string_view kMarked = "MARKED";
inline constexpr std::string_view kMarkArray = "MARKARRAY";
}  // namespace menuvar

// The variables of one running menu that the built-in key handlers work on.
// An empty slot is a variable the menu does not have (MARKED outside the mark
// menus): using it is the error of a missing variable, as a look-up would be.
struct MenuState {
  BrowseView* view = nullptr;
  Value* n = nullptr;
  Value* stop = nullptr;
  Value* menuArray = nullptr;
  Value* marked = nullptr;
  Value* markArray = nullptr;
  Value* filler = nullptr;
  Value* markColumn = nullptr;  // FILLPOSITI

  Value& var(Value* slot, std::string_view name) const;
  BrowseView& browse() const;
  // N as a whole number.
  long current() const;
  // The items of MENUARRAY as it stands now (a handler may replace it).
  ValueList& items() const;
};

// While it lives, its state is the current runtime's innermost running menu,
// the one the built-in key handlers (HANDLEMENU, STATMENUKE, MULTIMENUK) work on.
class ActiveMenu {
 public:
  explicit ActiveMenu(MenuState& state);
  ~ActiveMenu();
  ActiveMenu(const ActiveMenu&) = delete;
  ActiveMenu& operator=(const ActiveMenu&) = delete;

 private:
  MenuState* outer_;
};
// The innermost running menu's state in the current runtime; outside any menu,
// one with every slot empty.
const MenuState& innermostMenu();

// A number of the menu state as a whole number (N, FILLPOSITI), or the
// argument error of an addition.
long wholeOf(const Value& v);
// The menu array's items, or the argument error of an array access.
ValueList& menuItems(const Value& menuArray);

// The mark menus' states and item numbers as the lists a script sees (MARKED,
// MARKARRAY, the routines' values) and back. A state is on only when it is .T.;
// a value that is no list holds none.
Value listOfStates(const std::vector<bool>& states);
std::vector<bool> statesOf(const Value& list);
Value listOfNumbers(const std::vector<long>& numbers);

// The browse view of a menu array (CREATEMENU's callbacks): N is the variable
// that `n` gives each time it is asked.
std::shared_ptr<BrowseView> menuView(int top, int left, int bottom, int right, const Value& menuArray,
                                     const Value& flags, std::function<Value&()> n);

// The browse view as a value (the menu state's B), opaque to expressions. A
// value made with `owner` keeps the view alive; otherwise it names a view that
// its menu owns, and names nothing once that menu has ended.
Value browseValue(const std::shared_ptr<BrowseView>& view, bool owner);
// The browse view a value holds, or the argument error of `operation` (also
// for the view of a menu that has ended).
std::shared_ptr<BrowseView> browseOf(const Value& b, std::string_view operation);

// The key loop of BROWSEMENU over the state's view until its STOP is true:
// redraws, sounds the bump at either end, hands every key to `handler`.
void runKeyLoop(MenuState& state, const std::function<void(int)>& handler);

// The cursor moves of the browse menus' key handlers: Up, Down, PgUp (only
// when N is not 1), PgDn (also on the last item when `pageDownAtLast`), End
// and Ctrl-PgDn, Home and Ctrl-PgUp. False for any other key.
bool moveByKey(const MenuState& menu, int key, bool pageDownAtLast);

// The title and colours of a browse menu: empty is the default.
struct MenuLook {
  std::optional<std::string> title, menuColour, titleColour;
};

// One call of a browse menu: saves the screen and the colour setting, opens the
// frame of the menu state and declares in it the menu area, MENUARRAY, B, N,
// LOGFLAG, TITLE, MENUCOLOR, TITLECOLOR and SAVER. Gives the colour setting
// back at the end, and the screen unless SAVER then begins with "SAVE" in any
// letter case. The frame owns its browse view.
class MenuFrame {
 public:
  MenuFrame(int top, int left, int bottom, int right, const Value& menuArray, const MenuLook& look, Value saver,
            long first);
  ~MenuFrame();
  MenuFrame(const MenuFrame&) = delete;
  MenuFrame& operator=(const MenuFrame&) = delete;

  // Declares one more variable of the menu state.
  Value& declare(std::string_view name, Value v) { return memvars().declarePrivate(name, std::move(v)); }
  MenuState& state() { return state_; }
  // FORMMENUAR over the menu array into LOGFLAG, then `afterFormat`, SAYMENUWIN
  // with TITLE, MENUCOLOR and TITLECOLOR, B from CREATEMENU, and the key loop
  // with `handler`.
  void run(const std::function<void(int)>& handler, const std::function<void()>& afterFormat = {});

 private:
  Console::Saved screen_;
  std::string colour_;
  Memvars::Scope scope_;
  int top_, left_, bottom_, right_;
  MenuState state_;
  Value& b_;
  Value& logFlag_;
  Value& title_;
  Value& menuColour_;
  Value& titleColour_;
  Value& saver_;
  std::shared_ptr<BrowseView> view_;
};

// FIRSTPUNKT: missing or not above 0 is 1; past the last item, the last; 0
// for an empty menu, which has no item to stand on.
int firstItemOf(std::optional<long> first, size_t count);
// A key handler of ours as the value a handler's code can call (USERBLOCK).
Value handlerValue(void (*handler)(int));

// SAVER as the menus read it: a text that begins with "SAVE" in any letter case.
bool keepsWindow(const Value& saver);
// An optional text argument of a menu: nothing for an empty value or a non-text.
std::optional<std::string> textOrNothing(const Value& v);

}  // namespace quern
