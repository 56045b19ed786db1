// The routines of module PACKER by their system names.
#include "packer/packer.h"

namespace quern {

void registerPackerRoutines(RoutineTable& table) {
  table.beginModule("PACKER");
  table.add("SETPUBLIC", {}, "fixes the run's settings and reads ATRIUM.INI", [](RoutineArgs&) {
    SETPUBLIC();
    return Value();
  });
  table.add("CONFIG", {"file"}, "reads NAME=VALUE lines into the accepted variables", [](RoutineArgs& a) {
    CONFIG(a.text("file", op::kConfig));
    return Value();
  });
  table.add("ISNUMERIC", {"text"}, "whether a text is a number",
            [](RoutineArgs& a) { return Value(ISNUMERIC(a.text("text", op::kIsNumeric))); });
  table.add("FSIZE", {"file"}, "the size of a file, 0 when it is not there", [](RoutineArgs& a) {
    // An unusable name gives 0.
    return a["file"].isText() ? FSIZE(a["file"].text()) : Value::fixed(0);
  });
  table.add("SAYBASELEN", {"file", "oldSize", "newSize"}, "prints one report line and adds to the totals",
            [](RoutineArgs& a) {
              // The sizes keep their display width: the report's columns come from it.
              a.number("oldSize", op::kSayBaseLen);
              a.number("newSize", op::kSayBaseLen);
              SAYBASELEN(a.text("file", op::kSayBaseLen), a["oldSize"], a["newSize"]);
              return Value();
            });
}

}  // namespace quern
