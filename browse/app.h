// quern-browse's screens: the title, the catalog, a table's records, a
// record's fields, memos and raw bytes, Find, Export and Pack.
#pragma once

#include "database.h"

namespace quern::browse {

// Runs the screens on the console until the person leaves; returns the exit code.
int runBrowser(Database& db);

}  // namespace quern::browse
