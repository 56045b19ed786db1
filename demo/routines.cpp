/*
 * Fills the routine table that demo expressions call through, and the public variables they can
 * read by name. The two functions are independent: one writes to the table it is given, the other
 * to the shared memory variables.
 */
#include "demo/routines.h"

#include "entry/entry.h"
#include "fileio/fileio.h"
#include "menus/menus.h"
#include "packer/packer.h"
#include "platform/console/console_routines.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "screen/screen.h"
#include "strings/strings.h"
#include "viewer/viewer.h"
#include "windows/windows.h"

namespace quern::demo {

void registerAllRoutines(RoutineTable& table) {
  registerConsoleRoutines(table, console(), keyboard(), speaker(), settings());
  registerFileioRoutines(table);
  registerStringRoutines(table);
  registerWindowRoutines(table);
  registerPackerRoutines(table);
  registerMenuRoutines(table);
  registerScreenRoutines(table);
  registerViewerRoutines(table);
  registerEntryRoutines(table);

  // An argument list is accepted but not looked at, so each call gives 0 whatever the mode, line
  // or column.
  table.beginModule("APPLICATION");
  // The memo viewer's key routine: 0 leaves every key to the viewer.
  table.add("MemoUDF", {"mode", "line", "col"}, "the memo viewer's key routine; 0 leaves every key to the viewer",
            [](RoutineArgs&) { return Value::fixed(0); });
}

void defineApplicationPublics() {
  Memvars& vars = memvars();
  vars.declarePublic("ROWMSG", Value::fixed(24));
  vars.declarePublic("MSGCOLOR", Value("W+/B"));
  vars.declarePublic("WARNCOLOR", Value("W+/R,N/W"));
  vars.declarePublic("MAINFON", Value("W/B"));
  vars.declarePublic("COLOR1", Value("W+/B,N/W"));
  ValueList months;
  // The names are converted with cp, since text on the screen is CP866. Their order matters:
  // element 3 of MONTHES is the name of the third month.
  for (const char* m : {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь",
                        "ноябрь", "декабрь"})
    months.emplace_back(cp(m));
  vars.declarePublic("MONTHES", Value::makeList(std::move(months)));
}

}  // namespace quern::demo
