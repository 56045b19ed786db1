// The routines of module MENUS by their system names.
#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/runtime/runtime.h"

namespace quern {
namespace {

// An initial choice: a number, or nothing for any other value (the default).
std::optional<long> choiceArg(const RoutineArgs& a, std::string_view name) {
  // Text or a logical value is no error here but counts as left out, and the routine called picks
  // its own default: PROMPTMENU the first prompt, STATUSMENU column 1 for its mark.
  if (!a[name].isNumber()) return std::nullopt;
  return a.whole(name, op::kInt);
}

// {{text, row, col}, ...}
std::vector<Prompt> promptsArg(const RoutineArgs& a, std::string_view name) {
  std::vector<Prompt> prompts;
  for (const Value& p : a.list(name, op::kIndex)) {
    // element() counts from 1, textArg and intArg from 0: {"Да", 5, 10} becomes fields 0, 1 and 2.
    // Elements after the third are ignored.
    std::vector<Value> fields{element(p, 1), element(p, 2), element(p, 3)};
    prompts.push_back(
        Prompt{textArg(fields, 0, op::kPrompt), intArg(fields, 1, op::kPrompt), intArg(fields, 2, op::kPrompt)});
  }
  return prompts;
}

// The whole list is converted, so one entry that textArg does not accept matters even if the
// routine would not use it.
std::vector<std::string> textsArg(const RoutineArgs& a, std::string_view name, std::string_view operation) {
  std::vector<std::string> texts;
  const ValueList& list = a.list(name, operation);
  for (size_t k = 0; k < list.size(); ++k) texts.push_back(textArg(list, k, operation));
  return texts;
}

// The key bar's entries: lists whose first element is the label.
std::vector<std::string> labelsArg(const RoutineArgs& a, std::string_view name) {
  // Two passes: the first elements are gathered into a list of their own because textArg takes a
  // list and an index. Whatever follows the label in an entry is ignored.
  std::vector<Value> labels;
  for (const Value& entry : a.list(name, op::kIndex)) labels.push_back(element(entry, 1));
  std::vector<std::string> texts;
  for (size_t k = 0; k < labels.size(); ++k) texts.push_back(textArg(labels, k, op::kDevOut));
  return texts;
}

// A key handler of ours called with the key code.
Value keyHandler(void (*handler)(int), const RoutineArgs& a) {
  // The key is the only argument; the handlers find the menu they act on through the menu state
  // variables, and their outcome is left there too, so the value is NIL.
  handler(a.integer("key", op::kInkey));
  return Value();
}

// The menu area: top, left, bottom, right.
struct Area {
  int top, left, bottom, right;
};
// The braces fill Area by position, so their order has to match its fields. They are also
// evaluated left to right, so `top` is checked first and `right` last.
Area areaArg(const RoutineArgs& a) {
  return {a.integer("top", op::kSetPos), a.integer("left", op::kSetPos), a.integer("bottom", op::kSetPos),
          a.integer("right", op::kSetPos)};
}

// A menu array (or a list of flags) that the routine rewrites in place.
ValueList& listInPlace(const RoutineArgs& a, std::string_view name) {
  // Called for its check alone: the value has to be known as a list before the next line
  // dereferences it. That line then returns the caller's own list rather than a copy, so what a
  // routine writes is seen by the caller.
  a.list(name, op::kIndex);
  return *a[name].list();
}

}  // namespace

// Each entry ties a system name to a lambda that unpacks the arguments and calls the C++ routine.
// The lambdas look arguments up by the names declared in the same entry, without the brackets of
// the optional ones ("[first]" is read as "first"), so a parameter has to be renamed in both
// places.
void registerMenuRoutines(RoutineTable& table) {
  table.beginModule("MENUS");
  table.add("PROMPTMENU", {Parameter::as("prompts", "{{text, row, col}, ...}"), "[first]"},
            "a light bar over prompts placed on the screen; 0 after Esc",
            [](RoutineArgs& a) { return Value::num(PROMPTMENU(promptsArg(a, "prompts"), choiceArg(a, "first"))); });
  table.add("ANSWERYES", {"row", "col", "question", "[default]"}, "a yes/no question on one line", [](RoutineArgs& a) {
    // Only a logical .T. starts the question on "Да "; a number, a text or a missing argument
    // counts as .F. The type is tested first, so logical() is asked of logical values alone.
    const Value& yes = a["default"];
    return Value(ANSWERYES(a.integer("row", op::kSetPos), a.integer("col", op::kSetPos),
                           a.text("question", op::kDevOut), yes.isLogical() && yes.logical()));
  });
  table.add("HORMENU", {"row", "col", Parameter::as("prompts", "{prompt, ...}"), "[first]", "[colour]"},
            "a light-bar menu of prompts on one row", [](RoutineArgs& a) {
              return Value::num(HORMENU(a.integer("row", op::kSetPos), a.integer("col", op::kSetPos),
                                        textsArg(a, "prompts", op::kPrompt), choiceArg(a, "first"),
                                        a.optionalText("colour", op::kSetColor)));
            });
  table.add("MENUPROMPT", {"row", Parameter::as("labels", "{{label}, ...}"), "[numberColour]", "[labelColour]"},
            "the key bar of ten numbered labels", [](RoutineArgs& a) {
              MENUPROMPT(a.integer("row", op::kSetPos), labelsArg(a, "labels"),
                         a.optionalText("numberColour", op::kSetColor), a.optionalText("labelColour", op::kSetColor));
              return Value();
            });
  table.add("HIGHLIGHT", {Parameter::as("labels", "{{label}, ...}"), "index", "[colour]"},
            "redraws one label of the key bar in a colour", [](RoutineArgs& a) {
              // The labels take the same form as MENUPROMPT's, so a program can pass one list to
              // both; the place comes from the layout kept in the runtime.
              HIGHLIGHT(labelsArg(a, "labels"), a.integer("index", op::kIndex),
                        a.optionalText("colour", op::kSetColor));
              return Value();
            });
  table.add("READMENUOL", {"top", "left", "bottom", "right", "items", "count", "[first]", "[title]", "[saver]"},
            "a framed menu run by the choice list; disabled lines begin with a backslash", [](RoutineArgs& a) {
              const Area r = areaArg(a);
              // textsArg hands over a new vector of strings, so READMENUOL cannot change the
              // caller's items. Every entry is converted, also those beyond `count`.
              return Value::num(READMENUOL(r.top, r.left, r.bottom, r.right, textsArg(a, "items", op::kReadMenuOl),
                                           a.integer("count", op::kArray), choiceArg(a, "first"),
                                           a["title"].isNil() ? std::string() : a.text("title", op::kLen),
                                           textOrNothing(a["saver"])));
            });

  table.add("FORMMENUAR", {"left", "right", "menuArray", "flags"}, "formats a menu array in place and fills its flags",
            [](RoutineArgs& a) {
              // References to the caller's lists: FORMMENUAR returns nothing, and the formatted
              // texts and the flags come back through these two.
              ValueList& items = listInPlace(a, "menuArray");
              ValueList& flags = listInPlace(a, "flags");
              FORMMENUAR(a.integer("left", op::kSetPos), a.integer("right", op::kSetPos), items, flags);
              return Value();
            });
  table.add("SAYMENUWIN", {"top", "left", "bottom", "right", "[title]", "[menuColour]", "[titleColour]"},
            "the framed window of a menu with its title; leaves the menu colour set", [](RoutineArgs& a) {
              const Area r = areaArg(a);
              SAYMENUWIN(r.top, r.left, r.bottom, r.right, textOrNothing(a["title"]), textOrNothing(a["menuColour"]),
                         textOrNothing(a["titleColour"]));
              return Value();
            });
  table.add("CREATEMENU", {"top", "left", "bottom", "right", "menuArray", "flags"},
            "the browse view over a menu array, moving the menu state's N", [](RoutineArgs& a) {
              const Area r = areaArg(a);
              // The results of these two calls are dropped; they check that both arguments are
              // lists, while CREATEMENU takes the values themselves.
              a.list("menuArray", op::kIndex);
              a.list("flags", op::kIndex);
              // Wraps the view as a script value, which BROWSEMENU unwraps again with browseOf.
              return browseValue(CREATEMENU(r.top, r.left, r.bottom, r.right, a["menuArray"], a["flags"]), true);
            });
  table.add("BROWSEMENU", {"b", "handler"}, "the key loop of a browse menu until the handler sets STOP",
            [](RoutineArgs& a) {
              // The handler goes on unconverted, since it may be a code block or a routine's name.
              BROWSEMENU(*browseOf(a["b"], op::kBrowseMenu), a["handler"]);
              return Value();
            });
  // Registered so that the handler can be given by name, as when "HANDLEMENU" is passed as
  // READMENU's `userBlock`.
  table.add("HANDLEMENU", {"key"}, "READMENU's key handler: moves, and ends on Enter, Esc, Left, Right",
            [](RoutineArgs& a) { return keyHandler(HANDLEMENU, a); });
  table.add("READMENU",
            {"top", "left", "bottom", "right", "menuArray", "[firstPunkt]", "[title]", "[saver]", "[menuColour]",
             "[titleColour]", "[userBlock]"},
            "a framed browse menu; the item chosen, 0 after Esc, Left or Right", [](RoutineArgs& a) {
              const Area r = areaArg(a);
              a.list("menuArray", op::kIndex);
              return Value::num(READMENU(r.top, r.left, r.bottom, r.right, a["menuArray"],
                                         {.firstItem = choiceArg(a, "firstPunkt"),
                                          .title = textOrNothing(a["title"]),
                                          .saver = a["saver"],
                                          .menuColour = textOrNothing(a["menuColour"]),
                                          .titleColour = textOrNothing(a["titleColour"]),
                                          .userBlock = a["userBlock"]}));
            });

  table.add("MARKMENUAR", {"menuArray", "marks", "filler", "fillPositi"},
            "writes the marks into the mark column of every item", [](RoutineArgs& a) {
              ValueList& items = listInPlace(a, "menuArray");
              MARKMENUAR(items, a.list("marks", op::kIndex),
                         a["filler"].isNil() ? std::string() : a.text("filler", op::kStuff),
                         a.whole("fillPositi", op::kStuff));
              return Value();
            });
  table.add("STATUSMENU",
            {"top", "left", "bottom", "right", "menuArray", "[markArray]", "[filler]", "[fillPositi]", "[title]",
             "[saver]", "[menuColour]", "[titleColour]"},
            "edits one on/off state per item; the states after Enter, markArray after Esc", [](RoutineArgs& a) {
              const Area r = areaArg(a);
              a.list("menuArray", op::kIndex);
              // Kept for the Esc case below. The menu itself works on the states that statesOf
              // draws from it, so the caller's list is not edited.
              const Value& passed = a["markArray"];
              const std::vector<bool> states = STATUSMENU(r.top, r.left, r.bottom, r.right, a["menuArray"],
                                                          {.markArray = statesOf(passed),
                                                           .filler = textOrNothing(a["filler"]),
                                                           .markColumn = choiceArg(a, "fillPositi"),
                                                           .title = textOrNothing(a["title"]),
                                                           .saver = a["saver"],
                                                           .menuColour = textOrNothing(a["menuColour"]),
                                                           .titleColour = textOrNothing(a["titleColour"])});
              // After Esc the value is the caller's list itself, not a copy (a new one for none).
              if (keyboard().last() == key::kEsc)
                return passed.isList() && !passed.list()->empty() ? passed : Value::makeList();
              return listOfStates(states);
            });
  table.add("STATMENUKE", {"key"}, "STATUSMENU's key handler",
            [](RoutineArgs& a) { return keyHandler(STATMENUKE, a); });
  table.add("MULTIMENU",
            {"top", "left", "bottom", "right", "menuArray", "[firstPunkt]", "[title]", "[filler]", "[fillPositi]",
             "[saver]", "[menuColour]", "[titleColour]"},
            "picks several items; their numbers in the order picked", [](RoutineArgs& a) {
              const Area r = areaArg(a);
              a.list("menuArray", op::kIndex);
              // The order of marking is kept: item 3 marked before item 1 gives {3, 1}. No look at
              // the last key is needed here, because Enter with nothing marked gives the current
              // item and an empty list stands for Esc.
              return listOfNumbers(MULTIMENU(r.top, r.left, r.bottom, r.right, a["menuArray"],
                                             {.firstItem = choiceArg(a, "firstPunkt"),
                                              .title = textOrNothing(a["title"]),
                                              .filler = textOrNothing(a["filler"]),
                                              .markColumn = choiceArg(a, "fillPositi"),
                                              .saver = a["saver"],
                                              .menuColour = textOrNothing(a["menuColour"]),
                                              .titleColour = textOrNothing(a["titleColour"])}));
            });
  table.add("MULTIMENUK", {"key"}, "MULTIMENU's key handler", [](RoutineArgs& a) { return keyHandler(MULTIMENUK, a); });
}

}  // namespace quern
