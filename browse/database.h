// What quern-browse shows: the database that quern-pack would pack (found by
// the same code), a folder's tables, or one table; and what each table's
// headers say, or why it cannot be read.
#pragma once

#include <quern/platform/table/reader.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quern::browse {

struct TableEntry {
  std::string label;                       // the name listed (CP866)
  std::string dosName;                     // the name the table is opened by
  std::optional<table::TableFacts> facts;  // empty when the table cannot be read
  std::optional<uint64_t> deleted;         // counted for tables of a few megabytes
  std::string reason;                      // CP866: why it cannot be read
};

struct Database {
  enum class Kind { Configured, Folder, OneTable };
  Kind kind = Kind::OneTable;
  std::string folder;  // DOS-style, with its trailing backslash
  std::vector<TableEntry> tables;
  // Only the database of ATRIUM.INI is packed, by the packing run itself.
  bool packable() const { return kind == Kind::Configured; }
};

// Records up to this many bytes have their deleted records counted when the
// catalog is shown; larger tables show "?" there.
inline constexpr uint64_t kCountDeletedUpTo = uint64_t{8} << 20;

// The database of ATRIUM.INI by the packing run's own rules (SETPUBLIC);
// `why` says, as quern-pack says it, why there is none.
std::optional<Database> configuredDatabase(std::string* why);
// A folder: the tables its QUERN.DBF lists, or without one every table in it.
std::optional<Database> folderDatabase(const std::string& hostDir, std::string* why);
// One table file.
std::optional<Database> oneTable(const std::string& hostFile, std::string* why);

// Reads each table's headers again (the catalog's own list too).
void survey(Database& db);

// Why a table cannot be opened, in CP866, from the reader's failure.
std::string failureReason(const table::Failure& f);

}  // namespace quern::browse
