// The console's own routines for callers by name: SETCOLOR, SAYAT, INKEY,
// LASTKEY and TONE.
#pragma once

#include <optional>

#include "platform/script/routines.h"

namespace quern {

// INKEY: without seconds a look (0 when no key waits); 0 or less, a wait for a
// key; more, a look repeated for that many seconds.
int INKEY(std::optional<double> seconds);

void registerConsoleRoutines(RoutineTable& table);

}  // namespace quern
