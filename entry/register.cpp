// The routines of module ENTRY by their system names.
#include "entry/entry.h"

namespace quern {

void registerEntryRoutines(RoutineTable& table) {
  table.beginModule("ENTRY");
  // Square brackets mark an argument that may be left out; the lambda looks it up by the bare
  // name, so "[colour]" here and "colour" below must change together.
  table.add("SAYARRAY", {"form", "[colour]"}, "shows every field of a form", [](RoutineArgs& a) {
    SAYARRAY(a["form"], a.optionalText("colour", op::kSetColor));
    return Value();
  });
  table.add("SAYFIELD", {"form", "n", "[colour]"}, "shows field n of a form", [](RoutineArgs& a) {
    SAYFIELD(a["form"], a.whole("n", op::kIndex), a.optionalText("colour", op::kSetColor));
    return Value();
  });
  table.add("GETARRAY", {"form", "[colour]", "[first]"}, "edits the variables a form describes, field by field",
            [](RoutineArgs& a) {
              GETARRAY(a["form"], {.colour = a.optionalText("colour", op::kSetColor),
                                   .first = a.optionalWhole("first", op::kIndex)});
              // The edited values come back through the variables the form names, so the caller
              // reads those afterwards and gets only a default Value here.
              return Value();
            });
  // Unlike the three routines above, this one hands its result back as the Value.
  table.add("INSIDE", {"value", "list"}, "whether the list holds an element exactly equal to the value",
            [](RoutineArgs& a) { return Value(INSIDE(a["value"], a.list("list", op::kExactEquals))); });
}

}  // namespace quern
