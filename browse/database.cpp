/*
 * Builds the list of tables to show in one of three ways: from the configured database, from a
 * folder or from a single file. Each way first fills in labels and DOS names, then calls survey,
 * which opens every table in turn and records either its facts or the reason it could not be
 * opened. A table that fails stays in the list with its reason, while a missing folder or file
 * yields no database and a message in `why`.
 */
#include "database.h"

#include <quern/packer/packer.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/core/text.h>
#include <quern/platform/host/dosname.h>
#include <quern/platform/host/files.h>
#include <quern/platform/runtime/runtime.h>
#include <quern/platform/script/memvars.h>

#include <algorithm>

namespace quern::browse {
namespace {

constexpr const char* kCatalog = "QUERN.DBF";

std::string dosFolder(const std::string& hostDir) {
  std::string f = hostNameToCp866(hostDir);
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

// The tables the catalog lists, as the packing run walks them: its live
// records' FILENAME, trimmed, beside the catalog.
void listCatalog(Database& db) {
  // The catalog goes in before it is opened, so it is listed even when it is damaged or missing.
  db.tables.push_back({kCatalog, db.folder + kCatalog, {}, {}, {}});
  std::unique_ptr<table::TableReader> r;
  if (table::TableReader::openNamed(files().env(), db.folder + kCatalog, &r)) return;  // said by survey
  // The field count stands for "not found", as no valid index can equal it. A FILENAME field that
  // is not of type C is passed over, and the catalog is then listed alone.
  size_t filename = r->fields().size();
  for (size_t i = 0; i < r->fields().size(); ++i)
    if (upper(r->fields()[i].name) == "FILENAME" && r->fields()[i].type == 'C') filename = i;
  if (filename == r->fields().size()) return;
  for (uint64_t n = 1; n <= r->count(); ++n) {
    if (!r->load(n) || r->deleted()) continue;
    const std::string name = allTrim(r->value(filename).text());
    db.tables.push_back({name, db.folder + name, {}, {}, {}});
  }
}

}  // namespace

std::string failureReason(const table::Failure& f) {
  using Kind = table::Failure::Kind;
  // Damage is tested first because it brings its own description; the other failures are worded
  // from the status, with the memo file told apart from the table itself.
  if (f.kind == Kind::Damaged) return f.description;
  if (f.status.code() == Status::Code::NotFound)
    return f.kind == Kind::OpenMemo ? cp("нет мемо-файла") : cp("нет файла таблицы");
  return cp(f.kind == Kind::OpenMemo ? "мемо-файл не читается: " : "таблица не читается: ") + cp(f.status.what());
}

std::optional<Database> configuredDatabase(std::string* why) {
  // BASEDIR has to be declared before SETPUBLIC runs, and its value is read only after the
  // missing-folder check has passed. The read below dereferences the variable without a test, so
  // it relies on this declaration.
  memvars().declarePublic("BASEDIR", Value(""));
  SETPUBLIC();
  if (*why = missingDatabaseFolder(); !why->empty()) return std::nullopt;
  Database db;
  db.kind = Database::Kind::Configured;
  db.folder = memvars().find("BASEDIR")->text();
  listCatalog(db);
  survey(db);
  return db;
}

std::optional<Database> folderDatabase(const std::string& hostDir, std::string* why) {
  DirEntry e;
  if (!files().env().stat(hostDir, &e).isOk() || e.regular) {
    *why = "the folder " + hostDir + " is not there";
    return std::nullopt;
  }
  Database db;
  db.kind = Database::Kind::Folder;
  db.folder = dosFolder(hostDir);
  if (files().exists(db.folder + kCatalog)) {
    listCatalog(db);
  } else {
    std::vector<std::string> names;
    for (const auto& entry : files().directory(db.folder + "*.dbf")) names.push_back(hostNameToCp866(entry.name));
    // Sorting by the CP866 bytes makes the order independent of how the directory lists its
    // entries.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) db.tables.push_back({n, db.folder + n, {}, {}, {}});
  }
  survey(db);
  return db;
}

std::optional<Database> oneTable(const std::string& hostFile, std::string* why) {
  DirEntry e;
  if (!files().env().stat(hostFile, &e).isOk() || !e.regular) {
    *why = "the table " + hostFile + " is not there";
    return std::nullopt;
  }
  Database db;
  db.kind = Database::Kind::OneTable;
  const std::string dos = hostNameToCp866(hostFile);
  std::string folder, name;
  splitDosName(dos, &folder, &name);
  db.folder = folder;
  db.tables.push_back({name, dos, {}, {}, {}});
  survey(db);
  return db;
}

void survey(Database& db) {
  for (TableEntry& t : db.tables) {
    // Clearing the old results first lets survey run again on the same list: a table that has
    // since become readable loses its old reason, and one that has vanished loses its old facts.
    t.facts.reset();
    t.deleted.reset();
    t.reason.clear();
    if (!namesAFile(t.dosName)) {
      t.reason = cp("нет файла таблицы");
      continue;
    }
    std::unique_ptr<table::TableReader> r;
    if (const table::Failure f = table::TableReader::openNamed(files().env(), t.dosName, &r)) {
      t.reason = failureReason(f);
      continue;
    }
    t.facts = r->facts();
    t.deleted = r->countDeleted(kCountDeletedUpTo);
  }
}

}  // namespace quern::browse
