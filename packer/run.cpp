#include <cstdio>

#include "packer/packer.h"
#include "platform/core/cp866.h"
#include "platform/host/dosname.h"
#include "platform/console/console.h"
#include "platform/core/errors.h"
#include "platform/host/files.h"
#include "platform/script/memvars.h"
#include "platform/table/tables.h"
#include "platform/core/text.h"

namespace quern {
namespace {

Value sum(const Value& a, const Value& b) { return Value::num(a.num() + b.num()); }
Value difference(const Value& a, const Value& b) { return Value::num(a.num() - b.num()); }

void addTo(const char* total, const Value& amount) {
  Value* v = memvars().find(total);
  if (v == nullptr || !v->isNumber()) argumentError(total);
  *v = sum(*v, amount);
}

std::string basedir() { return memvars().find("BASEDIR")->text(); }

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

Value FSIZE(const std::string& name) {
  // The file the engine opens under that name: exact spelling first.
  return Value::fixed(static_cast<double>(files().size(name).value_or(0)), 10);
}

void SAYBASELEN(const std::string& name, const Value& oldSize, const Value& newSize) {
  Console& con = console();
  con.printLine({Value(padRight(name, report::kNameWidth))});
  con.print({oldSize});
  con.print({newSize});
  const Value released = difference(oldSize, newSize);
  con.print({released});
  addTo("OLDSIZE", oldSize);
  addTo("NEWSIZE", newSize);
  addTo("RELEASED", released);
}

void printTitle() { console().printLine({Value(report::kTitle)}); }

void printIndexLine() { console().printLine({Value(report::kIndexes), *memvars().find("OLDSIZE"), Value(")")}); }

void printReportHeader() {
  console().printLine({Value(report::kHeader)});
  console().printLine({Value(report::kRule)});
}

void printTotals() {
  Console& con = console();
  con.printLine({Value(report::kRule)});
  con.printLine({Value(report::kTotal)});
  con.print({*memvars().find("OLDSIZE")});
  con.print({*memvars().find("NEWSIZE")});
  con.print({*memvars().find("RELEASED")});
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

  con.clear();
  printTitle();
  QUERN_LINE();
  SETPUBLIC();
  if (const std::string why = missingDatabaseFolder(); !why.empty()) {
    std::fprintf(stderr, "quern-pack: %s; nothing was done\n", why.c_str());
    return 1;
  }

  // Indexes are not rebuilt: the programs that use the database do that.
  // Only what was removed counts: an index another program has open or
  // locked stays, as on DOS, and so does one the folder does not let go.
  for (const auto& entry : files().directory(basedir() + "*.cdx"))
    if (const auto removed = files().eraseUnused(basedir() + entry.name))
      addTo("OLDSIZE", Value::fixed(static_cast<double>(*removed)));
  printIndexLine();
  printReportHeader();

  const OpenRequest catalog{.name = basedir() + "QUERN", .alias = "AREAS"};
  Value oldSize = FSIZE(basedir() + "QUERN.DBF");
  QUERN_LINE();
  t.use(catalog);
  t.pack();
  t.memoPackLater();
  t.close();
  SAYBASELEN("QUERN.DBF", oldSize, FSIZE(basedir() + "QUERN.DBF"));

  QUERN_LINE();
  t.use(catalog);
  t.goTop();
  while (!t.eof()) {
    const Value name = t.field("AREAS", "FILENAME");
    if (!name.isText()) argumentError(op::kAllTrim);
    const std::string fileToPack = basedir() + allTrim(name.text());
    // The names as the engine spells them, so that FSIZE measures the files it packs.
    if (files().exists(fileToPack + ".DBF")) {
      const Value oldTable = FSIZE(fileToPack + ".DBF");
      const Value oldMemo = FSIZE(fileToPack + ".FPT");
      QUERN_LINE();
      // Under an alias no listed table can have (no file name holds a "*"),
      // so that no table meets the catalog's AREAS.
      t.use({.name = fileToPack, .alias = "*TABLE*", .driver = "DBFQRN"});
      t.memoPackLater(memoPackArguments({Value(), Value(), Value()}));
      t.pack();
      t.memoPackLater();
      t.close();
      SAYBASELEN(fileToPack + ".DBF", oldTable, FSIZE(fileToPack + ".DBF"));
      SAYBASELEN(fileToPack + ".FPT", oldMemo, FSIZE(fileToPack + ".FPT"));
    } else {
      std::fprintf(stderr, "quern-pack: %s.DBF, listed in QUERN.DBF, is not there; passed over\n",
                   toUtf8(fileToPack).c_str());
    }
    t.select("AREAS");
    t.skip(1);
  }

  printTotals();
  return 0;
}

}  // namespace quern
