/*
 * Makes the window routines callable by name. Each entry pairs a parameter list with a lambda that
 * reads the arguments out of RoutineArgs under those same names and passes them to the C++
 * function. Those functions return nothing, so each lambda hands back a default Value.
 */
#include "platform/script/routines.h"
#include "windows/windows.h"

namespace quern {

void registerWindowRoutines(RoutineTable& table) {
  table.beginModule("SCREEN");
  // The bracketed parameters are the ones read with optionalText, so WINDOW itself supplies the
  // default for one left out.
  table.add("WINDOW", {"top", "left", "bottom", "right", "[title]", "[wintype]", "[colour]"},
            "a framed window with its shadow; wintype \"ME\" is the standard one", [](RoutineArgs& a) {
              WINDOW(a.integer("top", op::kSubtract), a.integer("left", op::kSubtract), a.integer("bottom", op::kAdd),
                     a.integer("right", op::kAdd), a.optionalText("title", op::kAllTrim),
                     a.optionalText("wintype", op::kUpper), a.optionalText("colour", op::kAt));
              return Value();
            });
  table.add("SHADOW", {"top", "left", "bottom", "right"}, "the grey shadow of a box with this outer rectangle",
            [](RoutineArgs& a) {
              SHADOW(a.integer("top", op::kAdd), a.integer("left", op::kAdd), a.integer("bottom", op::kAdd),
                     a.integer("right", op::kAdd));
              return Value();
            });
  table.add("PAINT", {"top", "left", "bottom", "right", "colour"},
            "recolours a rectangle with one colour pair such as \"W+/B\"", [](RoutineArgs& a) {
              PAINT(a.integer("top", op::kAdd), a.integer("left", op::kAdd), a.integer("bottom", op::kSubtract),
                    a.integer("right", op::kSubtract), a.text("colour", op::kUpper));
              return Value();
            });

  table.beginModule("CFILL");
  // The record stays one string of raw bytes. CFILL decodes it and ignores one shorter than five
  // bytes, so the length is not checked here.
  table.add("CFILL", {"record"},
            "stores an attribute into a rectangle: chr(top+1)+chr(left+1)+chr(height)+chr(width)+chr(attr)",
            [](RoutineArgs& a) {
              CFILL(a.text("record", op::kSubstr));
              return Value();
            });
}

}  // namespace quern
