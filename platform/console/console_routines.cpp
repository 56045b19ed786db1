#include "platform/console/console_routines.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"

namespace quern {

int INKEY(std::optional<double> seconds) {
  if (!seconds) return keyboard().look();
  if (!(*seconds > 0)) return keyboard().wait();
  const double ms = std::min(*seconds, 1e9) * 1000;  // a day or a century: the same wait to a person
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(ms));
  for (;;) {
    if (int k = keyboard().look()) return k;
    if (std::chrono::steady_clock::now() >= until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void registerConsoleRoutines(RoutineTable& table) {
  table.beginModule("CONSOLE");
  table.add("SETCOLOR", "[colours]", "sets the colour setting, returns the one before", [](std::vector<Value>& a) {
    if (arg(a, 0).isNil()) return Value(console().colorText());
    return Value(console().setColor(textArg(a, 0, "SETCOLOR")));
  });
  table.add("SAYAT", "row, col, value", "writes a value at a position in the standard colour", [](std::vector<Value>& a) {
    const int row = intArg(a, 0, "SAYAT");
    const int col = intArg(a, 1, "SAYAT");
    console().writeAt(row, col, displayValue(arg(a, 2)));
    return Value();
  });
  table.add("INKEY", "[seconds]", "the next key: a look, a wait (0) or a wait of some seconds", [](std::vector<Value>& a) {
    std::optional<double> seconds;
    if (!arg(a, 0).isNil()) seconds = numberArg(a, 0, "INKEY");
    return Value::fixed(INKEY(seconds));
  });
  table.add("LASTKEY", "", "the code of the last key taken", [](std::vector<Value>&) { return Value::fixed(keyboard().last()); });
  table.add("TONE", "frequency[, ticks]", "sounds a tone for ticks of 18.2 a second", [](std::vector<Value>& a) {
    speaker().tone(numberArg(a, 0, "TONE"), arg(a, 1).isNil() ? 1 : numberArg(a, 1, "TONE"));
    return Value();
  });
}

}  // namespace quern
