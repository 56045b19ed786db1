// What quern-demo offers to its expressions: every module's routines, a few
// console operations of its own, and the values an application defines.
#pragma once

#include "platform/routines.h"

namespace quern::demo {

// SETCOLOR, SAYAT, STOD, FOPEN (read-only), FCLOSE, and the keyboard and
// speaker as INKEY, LASTKEY and TONE; MemoUDF, the memo viewer's key routine.
void registerConsoleRoutines(RoutineTable& table);

// The console routines and every library module built into the program. A
// module joins by adding its register call in routines.cpp and its target to
// demo/CMakeLists.txt's module list.
void registerAllRoutines(RoutineTable& table);

// ROWMSG, MSGCOLOR, WARNCOLOR, MONTHES, MAINFON and COLOR1, as an application
// of the library declares them.
void defineApplicationPublics();

}  // namespace quern::demo
