// The packing run and its settings: MAIN, FSIZE, SAYBASELEN, SETPUBLIC, CONFIG, ISNUMERIC.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"
#include "platform/table/tables.h"

namespace quern {

// The run settings and the configuration file ATRIUM.INI; afterwards BASEDIR
// ends with a backslash.
// \args none
// \value nothing (NIL by name)
// \reads none; it defines the run's public variables (BASEDIR, CONFARRAY...)
// \usage `SETPUBLIC()`
void SETPUBLIC();
// Loads NAME=VALUE lines into the variables of those names that CONFARRAY accepts.
// \args `file`; from C++ also the names whose values stay texts
// \value nothing (NIL by name)
// \reads CONFARRAY
// \usage `SETPUBLIC(); CONFIG("ATRIUM.INI")`
void CONFIG(const std::string& file);
// CONFIG, keeping the values of the named variables as the texts written.
void CONFIG(const std::string& file, const std::vector<std::string>& textNames);
// ISNUMERIC: whether the text is a number (digits, a sign, one point).
// \args `text`
// \value .T. for a number
// \reads none
// \usage `ISNUMERIC("12.5")` gives `.T.`
bool ISNUMERIC(const std::string& text);

// After SETPUBLIC: why there is no database folder to work in (ATRIUM.INI
// missing or unreadable, no BASEDIR, no such folder, no QUERN.DBF in it), in
// English for the error output, or "" when BASEDIR names one.
std::string missingDatabaseFolder();

// The program's exit codes.
namespace exitcode {
inline constexpr int kComplete = 0;    // every listed table that exists was packed
inline constexpr int kEnded = 1;       // ended by the default error handling, or no database folder
inline constexpr int kUsage = 2;       // a bad command line; nothing was done
inline constexpr int kReportLost = 3;  // the work is done, the report could not be written
inline constexpr int kPassedOver =
    4;  // the catalog or a listed table was passed over in use (named on the error output)
}  // namespace exitcode

// The public totals OLDSIZE, NEWSIZE and RELEASED: scripts see them by name,
// the run holds them as references to those variables.
struct Totals {
  Value& oldSize;
  Value& newSize;
  Value& released;
  // The totals visible now; the argument error of the operation when one
  // is not there or holds no number.
  static Totals visible(std::string_view operation);
};

// The whole packing run; returns 0 when it is complete.
int MAIN();
// Whether MAIN passed over the catalog or a listed table because another
// program had it (or its index) in use.
bool passedOverInUse();
// The size of a file as the directory listing gives it (width 10), or 0.
// \args `file` (`name` here)
// \value the size, a number
// \reads none
// \usage `FSIZE("NOFILE.DBF")` gives `0`
Value FSIZE(const std::string& name);
// A memo compaction's arguments as a routine call passes them:
// (block size, progress, step) or (progress, step), all optional.
MemoPackOptions memoPackArguments(const std::vector<Value>& args);
// One report line; adds to the totals.
// \args `file` (`name` here); `oldSize`, `newSize`; from C++ also the totals
// \value nothing (NIL by name)
// \reads OLDSIZE, NEWSIZE, RELEASED (the totals it adds to)
// \usage `OLDSIZE := 0; NEWSIZE := 0; RELEASED := 0; SAYBASELEN("A.DBF", 1024, 512)`
void SAYBASELEN(const std::string& name, const Value& oldSize, const Value& newSize, Totals totals);
// The same with the totals visible by name, as a script calls it.
void SAYBASELEN(const std::string& name, const Value& oldSize, const Value& newSize);

// The layout of the report.
namespace report {
inline constexpr const char* kTitle = "QUERN Database Packer.";
inline constexpr const char* kIndexes = "All Indexes are killed. (";
inline constexpr const char* kHeader = "  DataBase                               Old Size    New Size   Released";
inline constexpr const char* kRule = "---------------------------------------|-----------|-----------|-----------";
inline constexpr const char* kTotal = "                 Total:                ";
inline constexpr int kNameWidth = 40;
inline constexpr const char* kCut = "...";  // where a longer name lost its start
// The name column: names of 40 characters or fewer padded; a longer one keeps
// its end (the table's own name) behind the cut.
std::string nameColumn(const std::string& name);
// A number in its field; one that fills its field gets a blank before it, so
// that two numbers never run together.
std::string numberColumn(const Value& number);
}  // namespace report

// The report's fixed lines, printed as MAIN prints them.
void printTitle();
void printIndexLine(const Totals& totals);
void printReportHeader();
void printTotals(const Totals& totals);

// Gives each closed standard stream /dev/null; true when the standard output was closed.
bool guardStandardStreams();
// Why the report is lost (the standard output was closed, a write or the final
// flush failed), or "" when it was written whole.
std::string reportLostBecause(bool outputWasClosed);

// SETPUBLIC, CONFIG, ISNUMERIC, FSIZE and SAYBASELEN by name.
void registerPackerRoutines(RoutineTable& table);

}  // namespace quern
