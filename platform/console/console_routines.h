// The console's own routines for callers by name: SETCOLOR, SAYAT, INKEY,
// LASTKEY and TONE.
#pragma once

#include <optional>
#include <string>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/settings.h"
#include "platform/script/routines.h"

namespace quern {

// INKEY: without seconds a look (0 when no key waits); 0 or less, a wait for a
// key; more, a look repeated for that many seconds.
// \args `seconds`; from C++ first the keyboard
// \value the key code, 0 when none came
// \reads none
// \usage `INKEY(0)`
int INKEY(Keyboard& keyboard, std::optional<double> seconds);
// SETCOLOR: the colour setting before; `colours` given, it becomes the setting.
// \args `colours`, the setting ("W+/B,N/W,..."); from C++ first the console
// \value the setting before
// \reads none
// \usage `SETCOLOR("W+/B")` gives `"W/N,N/W,N,N,N/W"`
std::string SETCOLOR(Console& console, std::optional<std::string> colours);
// SAYAT: `value` at (row, col) in the standard colour, a date in the date format of `settings`.
// \args `row`, `col`, `value`; from C++ first the console and the settings
// \value nothing (NIL by name)
// \reads none
// \usage `SAYAT(5, 10, "Привет")`
void SAYAT(Console& console, const Settings& settings, int row, int col, const Value& value);
// LASTKEY: the code of the last key taken, 0 before any.
// \args none; from C++ the keyboard
// \value the key code
// \reads none
// \usage `LASTKEY()` gives `0`
int LASTKEY(const Keyboard& keyboard);
// TONE: a tone of `frequency` hertz for `ticks` (18.2 a second; default 1).
// \args `frequency`, in hertz; `ticks`, its length; from C++ first the speaker
// \value nothing (NIL by name)
// \reads none
// \usage `TONE(440, 2)`
void TONE(Speaker& speaker, double frequency, std::optional<double> ticks);

// The routines work on the console, keyboard and speaker given, showing dates in
// the date format of `settings`.
void registerConsoleRoutines(RoutineTable& table, Console& console, Keyboard& keyboard, Speaker& speaker,
                             const Settings& settings);

}  // namespace quern
