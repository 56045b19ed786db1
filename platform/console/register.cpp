// The routines of module CONSOLE by their system names.
#include "platform/console/console.h"
#include "platform/console/console_routines.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"

namespace quern {

// The lambdas capture the console, keyboard, speaker and settings by reference, so all four must
// outlive any call made through the table.
void registerConsoleRoutines(RoutineTable& table, Console& console, Keyboard& keyboard, Speaker& speaker,
                             const Settings& settings) {
  table.beginModule("CONSOLE");
  table.add("SETCOLOR", {"[colours]"}, "sets the colour setting, returns the one before",
            [&console](RoutineArgs& a) { return Value(SETCOLOR(console, a.optionalText("colours", op::kSetColor))); });
  // The settings are read through the reference at each call, so a change made after registration
  // reaches the next SAYAT.
  table.add("SAYAT", {"row", "col", "value"}, "writes a value at a position in the standard colour",
            [&console, &settings](RoutineArgs& a) {
              const int row = a.integer("row", op::kSayAtRoutine);
              const int col = a.integer("col", op::kSayAtRoutine);
              SAYAT(console, settings, row, col, a["value"]);
              return Value();
            });
  table.add("INKEY", {"[seconds]"}, "the next key: a look, a wait (0) or a wait of some seconds",
            [&keyboard](RoutineArgs& a) {
              // Nil must stay an empty optional and not turn into 0: without a number INKEY looks
              // and returns at once, while 0 waits until a key comes.
              std::optional<double> seconds;
              if (!a["seconds"].isNil()) seconds = a.number("seconds", op::kInkey);
              return Value::fixed(INKEY(keyboard, seconds));
            });
  table.add("LASTKEY", {}, "the code of the last key taken",
            [&keyboard](RoutineArgs&) { return Value::fixed(LASTKEY(keyboard)); });
  // A nil tick count goes on as nullopt, which leaves the length to TONE; a given one, even 0, is
  // passed as a number.
  table.add("TONE", {"frequency", "[ticks]"}, "sounds a tone for ticks of 18.2 a second", [&speaker](RoutineArgs& a) {
    const double frequency = a.number("frequency", op::kTone);
    TONE(speaker, frequency, a["ticks"].isNil() ? std::nullopt : std::optional(a.number("ticks", op::kTone)));
    return Value();
  });
}

}  // namespace quern
