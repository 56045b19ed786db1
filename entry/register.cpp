// The routines of module ENTRY by their system names.
#include "entry/entry.h"

namespace quern {

void registerEntryRoutines(RoutineTable& table) {
  table.beginModule("ENTRY");
  table.add("SAYARRAY", "form[, colour]", "shows every field of a form", [](std::vector<Value>& a) {
    SAYARRAY(arg(a, 0), optionalTextArg(a, 1, "SETCOLOR"));
    return Value();
  });
  table.add("SAYFIELD", "form, n[, colour]", "shows field n of a form", [](std::vector<Value>& a) {
    SAYFIELD(arg(a, 0), wholeArg(a, 1, "[]"), optionalTextArg(a, 2, "SETCOLOR"));
    return Value();
  });
  table.add("GETARRAY", "form[, colour[, first]]", "edits the variables a form describes, field by field",
            [](std::vector<Value>& a) {
              GETARRAY(arg(a, 0), optionalTextArg(a, 1, "SETCOLOR"), optionalWholeArg(a, 2, "[]"));
              return Value();
            });
  table.add("INSIDE", "value, list", "whether the list holds an element exactly equal to the value",
            [](std::vector<Value>& a) { return Value(INSIDE(arg(a, 0), listArg(a, 1, "=="))); });
}

}  // namespace quern
