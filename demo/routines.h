// What quern-demo offers to its expressions: every module's routines and the
// values and routine an application of the library defines.
#pragma once

#include "platform/script/routines.h"

namespace quern::demo {

// Every library module built into the program, one register call each, and
// MemoUDF, the memo viewer's key routine that an application defines.
void registerAllRoutines(RoutineTable& table);

// ROWMSG, MSGCOLOR, WARNCOLOR, MONTHES, MAINFON and COLOR1, as an application
// of the library declares them.
void defineApplicationPublics();

}  // namespace quern::demo
