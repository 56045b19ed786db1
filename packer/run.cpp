#include <optional>
#include <set>

#include "packer/packer.h"
#include "platform/console/console.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/host/dosname.h"
#include "platform/host/files.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/table/tables.h"

namespace quern {
namespace {

Value sum(const Value& a, const Value& b) { return Value::num(a.num() + b.num()); }
Value difference(const Value& a, const Value& b) { return Value::num(a.num() - b.num()); }

Value& total(const char* name, std::string_view operation) {
  Value* v = memvars().find(name);
  if (v == nullptr || !v->isNumber()) argumentError(operation);
  return *v;
}

std::string basedir() { return memvars().find("BASEDIR")->text(); }

bool passedOver = false;  // by the run itself: a table whose own index stays

// Tables whose switches wait to be made together: each keeps its files and
// leases open meanwhile (five descriptors or so).
constexpr size_t kSwitchesTogether = 32;

}  // namespace

// Without a database folder nothing is touched: a run in another folder would delete its indexes.
std::string missingDatabaseFolder() {
  Env& env = files().env();
  const std::string ini = hostPath(env, "ATRIUM.INI");
  DirEntry e;
  if (!env.stat(ini, &e).isOk()) return "ATRIUM.INI is not in the current folder";
  if (!e.regular) return "ATRIUM.INI is not a regular file";
  std::unique_ptr<File> f;
  if (Status s = env.open(ini, {}, &f); !s) return "ATRIUM.INI cannot be read (" + s.what() + ")";
  if (basedir() == "\\") return "ATRIUM.INI gives no BASEDIR (the line is missing or empty)";
  DirEntry folder;
  if (!env.stat(hostPath(env, basedir()), &folder).isOk() || folder.regular)
    return "the folder BASEDIR names in ATRIUM.INI is not there: " + toUtf8(basedir());
  if (!files().exists(basedir() + "QUERN.DBF"))
    return "the folder BASEDIR names in ATRIUM.INI holds no QUERN.DBF: " + toUtf8(basedir());
  return "";
}

namespace {

// A DOS-style folder as the host resolves it, every link followed; "" when it is not there.
std::string realFolder(const std::string& dosFolder) {
  Env& env = files().env();
  const std::string path = hostPath(env, dosFolder);
  return path.empty() ? "" : env.realPath(path);
}

std::string folderOf(const std::string& dosName) {
  std::string folder, name;
  splitDosName(dosName, &folder, &name);
  return folder;
}

// Whether `folder` (resolved) is the database folder or lies inside it.
bool inside(const std::string& folder, const std::string& databaseFolder) {
  if (folder.empty()) return false;
  return folder == databaseFolder || folder.starts_with(databaseFolder == "/" ? "/" : databaseFolder + "/");
}

// The catalog's name for a table, as the run forms it: BASEDIR and the trimmed FILENAME.
std::string listedName(Tables& t) {
  const Value name = t.field("AREAS", "FILENAME");
  if (!name.isText()) argumentError(op::kAllTrim);
  return basedir() + allTrim(name.text());
}

// The own compound index of every listed table outside the database folder
// itself whose pack will move records goes with the folder's indexes, under
// the same rules: one that stays (in use, or the folder does not let it go)
// keeps its table from being packed, since the index would then point at
// renumbered records. Returns those tables (upper case).
std::set<std::string> killOwnIndexes(Tables& t, const std::string& databaseFolder, Totals& totals) {
  std::set<std::string> kept;
  Env& env = files().env();
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;  // the catalog's pack removes it before the walk
    const std::string fileToPack = listedName(t);
    const std::string folder = realFolder(folderOf(fileToPack));
    if (!inside(folder, databaseFolder) || folder == databaseFolder || !files().exists(fileToPack + ".DBF")) continue;
    const std::string index = hostPath(env, fileToPack + ".CDX");
    DirEntry e;
    if (index.empty() || !env.linkStat(index, &e).isOk() || !t.packWouldMoveRecords(fileToPack)) continue;
    if (const auto removed = files().eraseUnused(folderOf(fileToPack), baseName(index))) {
      totals.oldSize = sum(totals.oldSize, Value::fixed(static_cast<double>(*removed)));
      continue;
    }
    const bool inUse = files().lastError() == Status::busy("").dosError();
    kept.insert(upper(fileToPack));
    passedOver = true;
    writeNote(toUtf8(fileToPack) + ".CDX " + (inUse ? "is in use by another program" : "cannot be deleted") + "; " +
              toUtf8(fileToPack) + ".DBF passed over, since its pack would leave that index wrong");
  }
  return kept;
}

}  // namespace

Totals Totals::visible(std::string_view operation) {
  return {total("OLDSIZE", operation), total("NEWSIZE", operation), total("RELEASED", operation)};
}

bool passedOverInUse() { return passedOver || tables().passedOverInUse(); }

namespace {

Value sizeValue(uint64_t bytes) { return Value::fixed(static_cast<double>(bytes), 10); }

}  // namespace

Value FSIZE(const std::string& name) {
  // The file the engine opens under that name: exact spelling first.
  return sizeValue(files().size(name).value_or(0));
}

namespace report {

std::string nameColumn(const std::string& name) { return fitKeepingEnd(name, kNameWidth, kCut); }

std::string numberColumn(const Value& number) {
  const std::string shown = displayValue(number, settings().dateFormat());
  return !shown.empty() && shown[0] != ' ' ? " " + shown : shown;
}

}  // namespace report

void SAYBASELEN(const std::string& name, const Value& oldSize, const Value& newSize, Totals totals) {
  Console& con = console();
  con.printLine({Value(report::nameColumn(name))});
  con.print({Value(report::numberColumn(oldSize))});
  con.print({Value(report::numberColumn(newSize))});
  const Value released = difference(oldSize, newSize);
  con.print({Value(report::numberColumn(released))});
  totals.oldSize = sum(totals.oldSize, oldSize);
  totals.newSize = sum(totals.newSize, newSize);
  totals.released = sum(totals.released, released);
}

void SAYBASELEN(const std::string& name, const Value& oldSize, const Value& newSize) {
  SAYBASELEN(name, oldSize, newSize, Totals::visible(op::kSayBaseLen));
}

void printTitle() { console().printLine({Value(report::kTitle)}); }

void printIndexLine(const Totals& totals) {
  console().printLine({Value(report::kIndexes), totals.oldSize, Value(")")});
}

void printReportHeader() {
  console().printLine({Value(report::kHeader)});
  console().printLine({Value(report::kRule)});
}

void printTotals(const Totals& totals) {
  Console& con = console();
  con.printLine({Value(report::kRule)});
  con.printLine({Value(report::kTotal)});
  for (const Value* v : {&totals.oldSize, &totals.newSize, &totals.released})
    con.print({Value(report::numberColumn(*v))});
}

int MAIN() {
  QUERN_ROUTINE("MAIN");
  Memvars& vars = memvars();
  Console& con = console();
  Tables& t = tables();
  vars.declarePublic("OLDSIZE", Value::fixed(0));
  vars.declarePublic("NEWSIZE", Value::fixed(0));
  vars.declarePublic("RELEASED", Value::fixed(0));
  vars.declarePublic("BASEDIR", Value(""));
  Totals totals = Totals::visible(op::kSayBaseLen);
  passedOver = false;

  con.clear();
  printTitle();
  QUERN_LINE();
  SETPUBLIC();
  if (const std::string why = missingDatabaseFolder(); !why.empty()) {
    writeNote(why + "; nothing was done");
    return 1;
  }
  const std::string databaseFolder = realFolder(basedir());

  // The catalog first: a database another program has in use is left as it
  // is, its indexes too (the engine's line names the catalog).
  const OpenRequest catalog{.name = basedir() + "QUERN", .alias = "AREAS"};
  Value oldSize = FSIZE(basedir() + "QUERN.DBF");
  QUERN_LINE();
  if (!t.use(catalog) && t.passedOverInUse()) return 0;

  // Indexes are not rebuilt: the programs that use the database do that.
  // Only what was removed counts: an index another program has open or
  // locked stays, as on DOS, and so does one the folder does not let go.
  // Each is deleted by the name the listing gave, in this folder only.
  for (const auto& entry : files().directory(basedir() + "*.cdx"))
    if (const auto removed = files().eraseUnused(basedir(), entry.hostName))
      totals.oldSize = sum(totals.oldSize, Value::fixed(static_cast<double>(*removed)));
  const std::set<std::string> indexKept =
      t.isOpen() ? killOwnIndexes(t, databaseFolder, totals) : std::set<std::string>{};
  printIndexLine(totals);
  printReportHeader();

  // The tables' switches are made in batches, their flushes shared; a
  // table's lines wait for its switch, and every other line of the run (a
  // note, an error) comes after the lines of the tables before it.
  t.groupSwitches(kSwitchesTogether);
  t.pack();
  t.memoPackLater();
  t.close();
  t.afterSwitches([=] { SAYBASELEN("QUERN.DBF", oldSize, FSIZE(basedir() + "QUERN.DBF"), totals); });

  QUERN_LINE();
  t.use(catalog);
  t.goTop();
  while (!t.eof()) {
    const std::string fileToPack = listedName(t);
    // A table listed again is measured after its first switch.
    t.finishSwitchesOf(fileToPack);
    // The names as the engine spells them, so that FSIZE measures the files
    // it packs; the table's is looked up once, for both questions.
    const std::optional<uint64_t> tableSize = files().size(fileToPack + ".DBF");
    if (!tableSize) {
      writeNote(toUtf8(fileToPack) + ".DBF, listed in QUERN.DBF, is not there; passed over");
    } else if (!inside(realFolder(folderOf(fileToPack)), databaseFolder)) {
      // A name that climbs out of the database folder, links followed, is not the database's.
      writeNote(toUtf8(fileToPack) + ".DBF, listed in QUERN.DBF, lies outside the database folder; passed over");
    } else if (!indexKept.contains(upper(fileToPack))) {
      const Value oldTable = sizeValue(*tableSize);
      const Value oldMemo = FSIZE(fileToPack + ".FPT");
      QUERN_LINE();
      // Under an alias no listed table can have (no file name holds a "*"),
      // so that no table meets the catalog's AREAS.
      t.use({.name = fileToPack, .alias = "*TABLE*", .driver = "DBFQRN"});
      t.memoPackLater(memoPackArguments({Value(), Value(), Value()}));
      t.pack();
      t.memoPackLater();
      t.close();
      t.afterSwitches([=] {
        SAYBASELEN(fileToPack + ".DBF", oldTable, FSIZE(fileToPack + ".DBF"), totals);
        SAYBASELEN(fileToPack + ".FPT", oldMemo, FSIZE(fileToPack + ".FPT"), totals);
      });
    }
    t.select("AREAS");
    t.skip(1);
  }

  t.finishSwitches();
  printTotals(totals);
  return 0;
}

}  // namespace quern
