#include "platform/console/console_routines.h"

#include <chrono>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"

namespace quern {
namespace {

// INKEY(n): n absent, a look; 0, a wait; more, a look repeated for n seconds.
Value inkey(const std::vector<Value>& args) {
  const Value& n = arg(args, 0);
  if (n.isNil()) return Value::fixed(keyboard().look());
  if (numberArg(args, 0, "INKEY") <= 0) return Value::fixed(keyboard().wait());
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(n.num() * 1000));
  for (;;) {
    if (int k = keyboard().look()) return Value::fixed(k);
    if (std::chrono::steady_clock::now() >= until) return Value::fixed(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

void registerConsoleRoutines(RoutineTable& table) {
  table.beginModule("CONSOLE");
  table.add("SETCOLOR", "[colours]", "sets the colour setting, returns the one before", [](std::vector<Value>& a) {
    if (arg(a, 0).isNil()) return Value(console().colorText());
    return Value(console().setColor(textArg(a, 0, "SETCOLOR")));
  });
  table.add("SAYAT", "row, col, value", "writes a value at a position in the standard colour", [](std::vector<Value>& a) {
    int row = static_cast<int>(numberArg(a, 0, "SAYAT"));
    int col = static_cast<int>(numberArg(a, 1, "SAYAT"));
    console().writeAt(row, col, displayValue(arg(a, 2)));
    return Value();
  });
  table.add("INKEY", "[seconds]", "the next key: a look, a wait (0) or a wait of some seconds", [](std::vector<Value>& a) { return inkey(a); });
  table.add("LASTKEY", "", "the code of the last key taken", [](std::vector<Value>&) { return Value::fixed(keyboard().last()); });
  table.add("TONE", "frequency[, ticks]", "sounds a tone for ticks of 18.2 a second", [](std::vector<Value>& a) {
    speaker().tone(numberArg(a, 0, "TONE"), arg(a, 1).isNil() ? 1 : numberArg(a, 1, "TONE"));
    return Value();
  });
}

}  // namespace quern
