// The packing run and its settings: MAIN, FSIZE, SAYBASELEN, SETPUBLIC, CONFIG, ISNUMERIC.
#pragma once

#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"
#include "platform/table/tables.h"

namespace quern {

// The run settings and the configuration file ATRIUM.INI; afterwards BASEDIR
// ends with a backslash.
void SETPUBLIC();
// Loads NAME=VALUE lines into the variables of those names that CONFARRAY accepts.
void CONFIG(const std::string& file);
// CONFIG, keeping the values of the named variables as the texts written.
void CONFIG(const std::string& file, const std::vector<std::string>& textNames);
bool ISNUMERIC(const std::string& text);

// After SETPUBLIC: why there is no database folder to work in (ATRIUM.INI
// missing or unreadable, no BASEDIR, no such folder, no QUERN.DBF in it), in
// English for the error output, or "" when BASEDIR names one.
std::string missingDatabaseFolder();
// The whole packing run; returns 0 when it is complete.
int MAIN();
// The size of a file as the directory listing gives it (width 10), or 0.
Value FSIZE(const std::string& name);
// A memo compaction's arguments as a routine call passes them:
// (block size, progress, step) or (progress, step), all optional.
MemoPackOptions memoPackArguments(const std::vector<Value>& args);
// One report line; adds to the public totals.
void SAYBASELEN(const std::string& name, const Value& oldSize, const Value& newSize);

// The layout of the report.
namespace report {
inline constexpr const char* kTitle = "QUERN Database Packer.";
inline constexpr const char* kIndexes = "All Indexes are killed. (";
inline constexpr const char* kHeader = "  DataBase                               Old Size    New Size   Released";
inline constexpr const char* kRule = "---------------------------------------|-----------|-----------|-----------";
inline constexpr const char* kTotal = "                 Total:                ";
inline constexpr int kNameWidth = 40;
}  // namespace report

// The report's fixed lines, printed as MAIN prints them.
void printTitle();
void printIndexLine();
void printReportHeader();
void printTotals();

// Gives each closed standard stream /dev/null; true when the standard output was closed.
bool guardStandardStreams();
// Why the report is lost (the standard output was closed, a write or the final
// flush failed), or "" when it was written whole.
std::string reportLostBecause(bool outputWasClosed);

// SETPUBLIC, CONFIG, ISNUMERIC, FSIZE and SAYBASELEN by name.
void registerPackerRoutines(RoutineTable& table);

}  // namespace quern
