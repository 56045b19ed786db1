// The console's own routines for callers by name: SETCOLOR, SAYAT, INKEY,
// LASTKEY and TONE.
#pragma once

#include <optional>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/settings.h"
#include "platform/script/routines.h"

namespace quern {

// INKEY: without seconds a look (0 when no key waits); 0 or less, a wait for a
// key; more, a look repeated for that many seconds.
int INKEY(Keyboard& keyboard, std::optional<double> seconds);

// The routines work on the console, keyboard and speaker given, showing dates in
// the date format of `settings`.
void registerConsoleRoutines(RoutineTable& table, Console& console, Keyboard& keyboard, Speaker& speaker,
                             const Settings& settings);

}  // namespace quern
