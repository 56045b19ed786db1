// Module MENUS: light-bar prompt menus, yes/no questions, the key bar, framed
// choice menus, browse menus over menu arrays, status and multi-select menus.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"
#include "platform/ui/browse.h"
#include "platform/ui/lightbar.h"

namespace quern {

// A light bar over prompts the caller has placed on the screen; wraps at both
// ends, PgUp and PgDn jump to the first and last prompt. Returns the chosen
// prompt's number, 0 after Esc. `first` empty, below 1 or above the count: 1.
// \args `prompts`, a list of {text, row, col}; `first`
// \value the prompt's number, 0 after Esc
// \reads none
// \usage `PROMPTMENU({{"Да", 5, 10}, {"Нет", 5, 15}})`
int PROMPTMENU(const std::vector<Prompt>& prompts, std::optional<long> first = std::nullopt);
// A yes/no question at (row, col); true only when "Да " is chosen.
// \args `row`, `col`; `question`; `default` (`yesFirst` here), .T. to start on "Да "
// \value .T. for "Да "
// \reads none
// \usage `ANSWERYES(5, 10, "Сохранить?")`
bool ANSWERYES(int row, int col, const std::string& question, bool yesFirst = false);
// Prompts laid out on one row from (row, col), one blank apart, run by the
// console's light-bar prompt menu. 0 after Esc.
// \args `row`, `col`; `prompts`, a list of texts; `first`; `colour`
// \value the prompt's number, 0 after Esc
// \reads none
// \usage `HORMENU(0, 0, {"Файл", "Правка"})`
int HORMENU(int row, int col, const std::vector<std::string>& prompts, std::optional<long> first = std::nullopt,
            std::optional<std::string> colour = std::nullopt);
// The key bar: ten numbered labels on a row; its layout is kept for HIGHLIGHT.
// \args `row`; `labels`, a list of ten lists {label}; `numberColour`, `labelColour`
// \value nothing (NIL by name)
// \reads none
// \usage `MENUPROMPT(24, {{"Помощь"}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, {"Выход"}})`
void MENUPROMPT(int row, const std::vector<std::string>& labels, std::optional<std::string> numberColour = std::nullopt,
                std::optional<std::string> labelColour = std::nullopt);
// Redraws label `index` (1..10) of the key bar at its recorded place.
// \args `labels`, as MENUPROMPT's; `index`, 1 to 10; `colour`
// \value nothing (NIL by name)
// \reads none
// \usage `L := {{"1"},{"2"},{"3"},{"4"},{"5"},{"6"},{"7"},{"8"},{"9"},{"0"}}; MENUPROMPT(0, L); HIGHLIGHT(L, 1)`
void HIGHLIGHT(const std::vector<std::string>& labels, int index, std::optional<std::string> colour = std::nullopt);

// A framed menu over `count` items run by the choice list: an item that begins
// with a backslash is a disabled line (a minus after it a single rule, "=" a double
// rule, other text without its backslash, the backslash alone a blank); the
// caller's items stay as they are. 0 when abandoned.
// \args `top`, `left`, `bottom`, `right`; `items`; `count`; `first`; `title`; `saver`
// \value the item's number, 0 when abandoned
// \reads none
// \usage `READMENUOL(5, 10, 9, 30, {"Приход", "Расход"}, 2)`
int READMENUOL(int top, int left, int bottom, int right, const std::vector<std::string>& items, int count,
               std::optional<long> first = std::nullopt, const std::string& title = "",
               std::optional<std::string> saver = std::nullopt);

// Menu arrays and browse menus. A menu array is the caller's list of item
// texts (or empty values), rewritten in place to the menu's width.

// Formats every item to the width right - left + 1 (the columns on the screen)
// and sets its selectable flag.
// \args `left`, `right`; `menuArray` (`items` here); `flags`
// \value nothing (NIL by name); the lists are rewritten
// \reads none
// \usage `M := {"Приход", "Расход"}; F := {NIL, NIL}; FORMMENUAR(10, 30, M, F); F` gives `{.T., .T.}`
void FORMMENUAR(int left, int right, ValueList& items, ValueList& flags);
// The menu's framed window around the menu area, with the title centred on its
// top line; leaves the menu colour set.
// \args `top`, `left`, `bottom`, `right`; `title`; `menuColour`, `titleColour`
// \value nothing (NIL by name)
// \reads none
// \usage `SAYMENUWIN(5, 10, 9, 30, "Отчёты")`
void SAYMENUWIN(int top, int left, int bottom, int right, std::optional<std::string> title = std::nullopt,
                std::optional<std::string> menuColour = std::nullopt,
                std::optional<std::string> titleColour = std::nullopt);
// The browse view over the menu array; its callbacks move the variable N
// visible when they run.
// \args `top`, `left`, `bottom`, `right`; `menuArray`; `flags`
// \value the browse view (by name a value for BROWSEMENU)
// \reads N (moves it)
// \usage `N := 1; M := {"Приход", "Расход"}; F := {NIL, NIL}; FORMMENUAR(10, 30, M, F); CREATEMENU(5, 10, 9, 30, M, F)`
std::shared_ptr<BrowseView> CREATEMENU(int top, int left, int bottom, int right, const Value& menuArray,
                                       const Value& flags);
// The key loop: redraws, sounds the bump at either end, hands every key to
// `handler` (a code block or a routine's name) until it sets STOP. The menu
// state is the caller's variables (N, MENUARRAY, MARKED...) and its own STOP.
// \args `b` (`browse` here), the browse view; `handler`
// \value nothing (NIL by name)
// \reads STOP and the menu state (N, MENUARRAY...) of the menu it runs
// \usage `READMENU(5, 10, 9, 30, {"Приход", "Расход"})`
void BROWSEMENU(BrowseView& browse, const Value& handler);
// READMENU's default key handler.
// \args `key`
// \value nothing (NIL by name)
// \reads the menu state: N, STOP, MENUARRAY, LOGFLAG
// \usage `READMENU(5, 10, 9, 30, {"Приход", "Расход"}, 1, "", "", "", "", "HANDLEMENU")`
void HANDLEMENU(int key);
// The optional arguments of READMENU; a missing one takes its default.
struct ReadMenuOptions {
  std::optional<long> firstItem = std::nullopt;  // the first item
  std::optional<std::string> title = std::nullopt;
  Value saver = Value();  // "SAVE...": the window stays
  std::optional<std::string> menuColour = std::nullopt, titleColour = std::nullopt;
  Value userBlock = Value();  // the key handler: HANDLEMENU
};
// The single-choice browse menu. Returns the item under the cursor, 0 when
// Esc, Left or Right ended it.
// \args `top`, `left`, `bottom`, `right`; `menuArray`; `firstPunkt`, `title`, `saver`, `menuColour`, `titleColour`,
//   `userBlock` (from C++ the fields of ReadMenuOptions)
// \value the item under the cursor, 0 after Esc, Left or Right
// \reads none (a handler sees the menu state)
// \usage `READMENU(5, 10, 9, 30, {"Приход", "Расход"}, 1, "Отчёты")`
long READMENU(int top, int left, int bottom, int right, const Value& menuArray, const ReadMenuOptions& options = {});

// Status and multi-select menus: a mark character (FILLER, default "√") in a
// fixed column (FILLPOSITI, from 1, default 1) of each marked item's text.

// Writes the mark or a blank into every item at the mark column (nothing
// when the mark character is empty).
// \args `menuArray` (`items` here); `marks`; `filler`; `fillPositi` (`markColumn` here)
// \value nothing (NIL by name); the items are rewritten
// \reads none
// \usage `M := {"Приход", "Расход"}; MARKMENUAR(M, {.T., .F.}, "*", 1); M`
void MARKMENUAR(ValueList& items, const ValueList& marks, const std::string& filler, long markColumn);
// The optional arguments of STATUSMENU; a missing one takes its default.
struct StatusMenuOptions {
  std::vector<bool> markArray = {};                  // the states at the start: all off
  std::optional<std::string> filler = std::nullopt;  // the mark: "√"
  std::optional<long> markColumn = std::nullopt;     // its column: 1
  std::optional<std::string> title = std::nullopt;
  Value saver = Value();
  std::optional<std::string> menuColour = std::nullopt, titleColour = std::nullopt;
};
// Edits one on/off state per item (`markArray` extended with off states or
// cut to the menu's length); returns the edited states, one per item, after
// Enter, `markArray` as passed after Esc.
// \args `top`, `left`, `bottom`, `right`; `menuArray`; `markArray`, `filler`, `fillPositi`, `title`, `saver`,
//   `menuColour`, `titleColour` (from C++ the fields of StatusMenuOptions)
// \value the list of states, .T. or .F. per item (from C++ a std::vector<bool>)
// \reads none (its handler sees the menu state)
// \usage `STATUSMENU(5, 10, 9, 30, {"  Приход", "  Расход"})`
std::vector<bool> STATUSMENU(int top, int left, int bottom, int right, const Value& menuArray,
                             const StatusMenuOptions& options = {});
// STATUSMENU's key handler: Space turns the item's state, Enter and Esc end.
// \args `key`
// \value nothing (NIL by name)
// \reads the menu state: N, STOP, MENUARRAY, MARKARRAY
// \usage `STATUSMENU(5, 10, 9, 30, {"  Приход", "  Расход"})`
void STATMENUKE(int key);
// The optional arguments of MULTIMENU; a missing one takes its default.
struct MultiMenuOptions {
  std::optional<long> firstItem = std::nullopt;
  std::optional<std::string> title = std::nullopt;
  std::optional<std::string> filler = std::nullopt;
  std::optional<long> markColumn = std::nullopt;
  Value saver = Value();
  std::optional<std::string> menuColour = std::nullopt, titleColour = std::nullopt;
};
// Picks several items; returns their numbers in the order they were marked
// (the current item alone when none was), none after Esc.
// \args `top`, `left`, `bottom`, `right`; `menuArray`; `firstPunkt`, `title`, `filler`, `fillPositi`, `saver`,
//   `menuColour`, `titleColour` (from C++ the fields of MultiMenuOptions)
// \value the list of the items' numbers (from C++ a std::vector<long>)
// \reads none (its handler sees the menu state)
// \usage `MULTIMENU(5, 10, 9, 30, {"  Приход", "  Расход"})`
std::vector<long> MULTIMENU(int top, int left, int bottom, int right, const Value& menuArray,
                            const MultiMenuOptions& options = {});
// MULTIMENU's key handler: Space marks or unmarks the item, Enter and Esc end.
// \args `key`
// \value nothing (NIL by name)
// \reads the menu state: N, STOP, MENUARRAY, MARKED
// \usage `MULTIMENU(5, 10, 9, 30, {"  Приход", "  Расход"})`
void MULTIMENUK(int key);

void registerMenuRoutines(RoutineTable& table);

}  // namespace quern
