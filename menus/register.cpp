// The routines of module MENUS by their system names.
#include "menus/menus.h"

namespace quern {
namespace {

// An initial choice: a number, or nothing for any other value (the default).
std::optional<long> choiceArg(const std::vector<Value>& args, size_t i) {
  const Value& v = arg(args, i);
  if (!v.isNumber()) return std::nullopt;
  return wholeArg(args, i, "INT");
}

// Element i (from 1) of a list value, or the array-access error.
const Value& element(const Value& list, size_t i) {
  if (!list.isList() || i < 1 || i > list.list()->size()) argumentError("[]");
  return (*list.list())[i - 1];
}

// {{text, row, col}, ...}
std::vector<Prompt> promptsArg(const std::vector<Value>& args, size_t i) {
  std::vector<Prompt> prompts;
  for (const Value& p : listArg(args, i, "[]")) {
    std::vector<Value> fields{element(p, 1), element(p, 2), element(p, 3)};
    prompts.push_back(Prompt{textArg(fields, 0, "@...PROMPT"), static_cast<int>(wholeArg(fields, 1, "@...PROMPT")),
                             static_cast<int>(wholeArg(fields, 2, "@...PROMPT"))});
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

int intArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  return static_cast<int>(wholeArg(args, i, operation));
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
}

}  // namespace quern
