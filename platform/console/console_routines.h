// The console's own routines for callers by name: SETCOLOR, SAYAT, INKEY,
// LASTKEY and TONE.
#pragma once

#include "platform/script/routines.h"

namespace quern {

void registerConsoleRoutines(RoutineTable& table);

}  // namespace quern
