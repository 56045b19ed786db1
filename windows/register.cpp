#include "platform/script/routines.h"
#include "windows/windows.h"

namespace quern {

void registerWindowRoutines(RoutineTable& table) {
  table.beginModule("SCREEN");
  table.add("WINDOW", "top, left, bottom, right[, title[, wintype[, colour]]]",
            "a framed window with its shadow; wintype \"ME\" is the standard one", [](std::vector<Value>& a) {
              WINDOW(intArg(a, 0, "-"), intArg(a, 1, "-"), intArg(a, 2, "+"), intArg(a, 3, "+"),
                     optionalTextArg(a, 4, "ALLTRIM"), optionalTextArg(a, 5, "UPPER"), optionalTextArg(a, 6, "AT"));
              return Value();
            });
  table.add("SHADOW", "top, left, bottom, right", "the grey shadow of a box with this outer rectangle",
            [](std::vector<Value>& a) {
              SHADOW(intArg(a, 0, "+"), intArg(a, 1, "+"), intArg(a, 2, "+"), intArg(a, 3, "+"));
              return Value();
            });
  table.add("PAINT", "top, left, bottom, right, colour", "recolours a rectangle with one colour pair such as \"W+/B\"",
            [](std::vector<Value>& a) {
              PAINT(intArg(a, 0, "+"), intArg(a, 1, "+"), intArg(a, 2, "-"), intArg(a, 3, "-"),
                    textArg(a, 4, "UPPER"));
              return Value();
            });

  table.beginModule("CFILL");
  table.add("CFILL", "record", "stores an attribute into a rectangle: chr(top+1)+chr(left+1)+chr(height)+chr(width)+chr(attr)",
            [](std::vector<Value>& a) {
              CFILL(textArg(a, 0, "SUBSTR"));
              return Value();
            });
}

}  // namespace quern
