// The routines of module MENUS by their system names.
#include "menus/menu_state.h"
#include "menus/menus.h"

namespace quern {
namespace {

// An initial choice: a number, or nothing for any other value (the default).
std::optional<long> choiceArg(const std::vector<Value>& args, size_t i) {
  const Value& v = arg(args, i);
  if (!v.isNumber()) return std::nullopt;
  return wholeArg(args, i, "INT");
}

// {{text, row, col}, ...}
std::vector<Prompt> promptsArg(const std::vector<Value>& args, size_t i) {
  std::vector<Prompt> prompts;
  for (const Value& p : listArg(args, i, "[]")) {
    std::vector<Value> fields{element(p, 1), element(p, 2), element(p, 3)};
    prompts.push_back(Prompt{textArg(fields, 0, "@...PROMPT"), intArg(fields, 1, "@...PROMPT"), intArg(fields, 2, "@...PROMPT")});
  }
  return prompts;
}

std::vector<std::string> textsArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  std::vector<std::string> texts;
  const ValueList& list = listArg(args, i, operation);
  for (size_t k = 0; k < list.size(); ++k) texts.push_back(textArg(list, k, operation));
  return texts;
}

// The key bar's entries: lists whose first element is the label.
std::vector<std::string> labelsArg(const std::vector<Value>& args, size_t i) {
  std::vector<Value> labels;
  for (const Value& entry : listArg(args, i, "[]")) labels.push_back(element(entry, 1));
  std::vector<std::string> texts;
  for (size_t k = 0; k < labels.size(); ++k) texts.push_back(textArg(labels, k, "DEVOUT"));
  return texts;
}

// A key handler of ours called with the key code.
Value keyHandler(void (*handler)(int), std::vector<Value>& a) {
  handler(intArg(a, 0, "INKEY"));
  return Value();
}

// The menu area: top, left, bottom, right.
struct Area {
  int top, left, bottom, right;
};
Area areaArg(const std::vector<Value>& a) {
  return {intArg(a, 0, "SETPOS"), intArg(a, 1, "SETPOS"), intArg(a, 2, "SETPOS"), intArg(a, 3, "SETPOS")};
}

}  // namespace

void registerMenuRoutines(RoutineTable& table) {
  table.beginModule("MENUS");
  table.add("PROMPTMENU", "{{text, row, col}, ...}[, first]", "a light bar over prompts placed on the screen; 0 after Esc",
            [](std::vector<Value>& a) { return Value::num(PROMPTMENU(promptsArg(a, 0), choiceArg(a, 1))); });
  table.add("ANSWERYES", "row, col, question[, default]", "a yes/no question on one line", [](std::vector<Value>& a) {
    const Value& yes = arg(a, 3);
    return Value(ANSWERYES(intArg(a, 0, "SETPOS"), intArg(a, 1, "SETPOS"), textArg(a, 2, "DEVOUT"),
                           yes.isLogical() && yes.logical()));
  });
  table.add("HORMENU", "row, col, {prompt, ...}[, first[, colour]]", "a light-bar menu of prompts on one row",
            [](std::vector<Value>& a) {
              return Value::num(HORMENU(intArg(a, 0, "SETPOS"), intArg(a, 1, "SETPOS"), textsArg(a, 2, "@...PROMPT"),
                                        choiceArg(a, 3), optionalTextArg(a, 4, "SETCOLOR")));
            });
  table.add("MENUPROMPT", "row, {{label}, ...}[, numberColour[, labelColour]]", "the key bar of ten numbered labels",
            [](std::vector<Value>& a) {
              MENUPROMPT(intArg(a, 0, "SETPOS"), labelsArg(a, 1), optionalTextArg(a, 2, "SETCOLOR"),
                         optionalTextArg(a, 3, "SETCOLOR"));
              return Value();
            });
  table.add("HIGHLIGHT", "{{label}, ...}, index[, colour]", "redraws one label of the key bar in a colour",
            [](std::vector<Value>& a) {
              HIGHLIGHT(labelsArg(a, 0), intArg(a, 1, "[]"), optionalTextArg(a, 2, "SETCOLOR"));
              return Value();
            });
  table.add("READMENUOL", "top, left, bottom, right, items, count[, first[, title[, saver]]]",
            "a framed menu run by the choice list; disabled lines begin with a backslash", [](std::vector<Value>& a) {
              const Area r = areaArg(a);
              return Value::num(READMENUOL(r.top, r.left, r.bottom, r.right, textsArg(a, 4, "READMENUOL"),
                                           intArg(a, 5, "ARRAY"), choiceArg(a, 6),
                                           arg(a, 7).isNil() ? std::string() : textArg(a, 7, "LEN"),
                                           textOrNothing(arg(a, 8))));
            });

  table.add("FORMMENUAR", "left, right, menuArray, flags", "formats a menu array in place and fills its flags",
            [](std::vector<Value>& a) {
              listArg(a, 2, "[]");
              listArg(a, 3, "[]");
              FORMMENUAR(intArg(a, 0, "SETPOS"), intArg(a, 1, "SETPOS"), *a[2].list(), *a[3].list());
              return Value();
            });
  table.add("SAYMENUWIN", "top, left, bottom, right[, title[, menuColour[, titleColour]]]",
            "the framed window of a menu with its title; leaves the menu colour set", [](std::vector<Value>& a) {
              const Area r = areaArg(a);
              SAYMENUWIN(r.top, r.left, r.bottom, r.right, textOrNothing(arg(a, 4)), textOrNothing(arg(a, 5)),
                         textOrNothing(arg(a, 6)));
              return Value();
            });
  table.add("CREATEMENU", "top, left, bottom, right, menuArray, flags",
            "the browse view over a menu array, moving the menu state's N", [](std::vector<Value>& a) {
              const Area r = areaArg(a);
              listArg(a, 4, "[]");
              listArg(a, 5, "[]");
              return browseValue(CREATEMENU(r.top, r.left, r.bottom, r.right, a[4], a[5]));
            });
  table.add("BROWSEMENU", "b, handler", "the key loop of a browse menu until the handler sets STOP",
            [](std::vector<Value>& a) {
              BROWSEMENU(browseOf(arg(a, 0), "BROWSEMENU"), arg(a, 1));
              return Value();
            });
  table.add("HANDLEMENU", "key", "READMENU's key handler: moves, and ends on Enter, Esc, Left, Right",
            [](std::vector<Value>& a) { return keyHandler(HANDLEMENU, a); });
  table.add("READMENU",
            "top, left, bottom, right, menuArray[, firstPunkt[, title[, saver[, menuColour[, titleColour[, userBlock]]]]]]",
            "a framed browse menu; the item chosen, 0 after Esc, Left or Right", [](std::vector<Value>& a) {
              const Area r = areaArg(a);
              listArg(a, 4, "[]");
              return Value::num(READMENU(r.top, r.left, r.bottom, r.right, a[4], choiceArg(a, 5),
                                         textOrNothing(arg(a, 6)), arg(a, 7), textOrNothing(arg(a, 8)),
                                         textOrNothing(arg(a, 9)), arg(a, 10)));
            });

  table.add("MARKMENUAR", "menuArray, marks, filler, fillPositi", "writes the marks into the mark column of every item",
            [](std::vector<Value>& a) {
              listArg(a, 0, "[]");
              MARKMENUAR(*a[0].list(), listArg(a, 1, "[]"), arg(a, 2).isNil() ? std::string() : textArg(a, 2, "STUFF"),
                         wholeArg(a, 3, "STUFF"));
              return Value();
            });
  table.add("STATUSMENU",
            "top, left, bottom, right, menuArray[, markArray[, filler[, fillPositi[, title[, saver[, menuColour[, titleColour]]]]]]]",
            "edits one on/off state per item; the states after Enter, markArray after Esc", [](std::vector<Value>& a) {
              const Area r = areaArg(a);
              listArg(a, 4, "[]");
              return STATUSMENU(r.top, r.left, r.bottom, r.right, a[4], arg(a, 5), textOrNothing(arg(a, 6)),
                                choiceArg(a, 7), textOrNothing(arg(a, 8)), arg(a, 9), textOrNothing(arg(a, 10)),
                                textOrNothing(arg(a, 11)));
            });
  table.add("STATMENUKE", "key", "STATUSMENU's key handler", [](std::vector<Value>& a) { return keyHandler(STATMENUKE, a); });
  table.add("MULTIMENU",
            "top, left, bottom, right, menuArray[, firstPunkt[, title[, filler[, fillPositi[, saver[, menuColour[, titleColour]]]]]]]",
            "picks several items; their numbers in the order picked", [](std::vector<Value>& a) {
              const Area r = areaArg(a);
              listArg(a, 4, "[]");
              return MULTIMENU(r.top, r.left, r.bottom, r.right, a[4], choiceArg(a, 5), textOrNothing(arg(a, 6)),
                               textOrNothing(arg(a, 7)), choiceArg(a, 8), arg(a, 9), textOrNothing(arg(a, 10)),
                               textOrNothing(arg(a, 11)));
            });
  table.add("MULTIMENUK", "key", "MULTIMENU's key handler", [](std::vector<Value>& a) { return keyHandler(MULTIMENUK, a); });
}

}  // namespace quern
