// Work areas, opening, navigation and field values.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/runtime/runtime.h"
#include "platform/table/open_table.h"
#include "table_test_util.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

TableDef peopleTable() {
  TableDef s;
  s.version = 0x03;
  s.fields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"WIDE", 'C', 300}};
  s.records = {
      {{std::string("Anna"), std::string(" 30"), std::string("19940215"), std::string("T"), std::string("w1")}},
      {{std::string("Boris"), std::string(" 41"), std::string("        "), std::string("F"), std::string("w2")}, '*'},
      {{std::string("Vera"), std::string("  7"), std::string("20170101"), std::string("?"),
        std::string(299, 'z') + "!"}},
  };
  return s;
}

struct DeletedSetting {
  explicit DeletedSetting(bool on) { settings().set(Setting::Deleted, Value(on)); }
  ~DeletedSetting() { settings().set(Setting::Deleted, Value(false)); }
};

class Engine : public test::WithRuntime {};

TEST_F(Engine, OpensCaseInsensitivelyAndReadsEveryFieldKind) {
  TempDir dir;
  writeTable(dir.path(), "PEOPLE", peopleTable());
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("people"))));
  EXPECT_EQ(t.currentArea(), 1);
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_EQ(t.recordNumber(), 1);
  EXPECT_FALSE(t.eof());

  EXPECT_EQ(t.field("PEOPLE", "name").text(), "Anna      ");
  EXPECT_EQ(t.field("people", "AGE").num(), 30);
  EXPECT_EQ(t.field("PEOPLE", "BORN").date().julian, 2449399);  // 1994-02-15
  EXPECT_TRUE(t.field("PEOPLE", "OK").logical());
  EXPECT_EQ(t.field("PEOPLE", "WIDE").text().size(), 300u);
  EXPECT_TRUE(t.field("PEOPLE", "NOSUCH").isNil());
  EXPECT_TRUE(t.field("NOSUCH", "NAME").isNil());

  t.skip();
  EXPECT_EQ(t.recordNumber(), 2);
  EXPECT_TRUE(t.deleted());  // DELETED is off: deleted records are visible
  EXPECT_TRUE(t.field("BORN").date().blank());
  t.skip();
  EXPECT_EQ(t.field("WIDE").text().back(), '!');
  EXPECT_FALSE(t.field("OK").logical());
  t.skip();
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recordNumber(), 4);
  t.skip();
  EXPECT_TRUE(t.eof());
  t.goTop();
  EXPECT_EQ(t.recordNumber(), 1);
}

TEST_F(Engine, DeletedSettingHidesDeletedRecordsFromNavigation) {
  TempDir dir;
  TableDef s = peopleTable();
  s.records[0].flag = '*';
  writeTable(dir.path(), "PEOPLE", s);
  DeletedSetting hide(true);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("PEOPLE"))));
  EXPECT_EQ(t.recordNumber(), 3);  // the open goes to the first visible record
  t.skip(-1);
  EXPECT_EQ(t.recordNumber(), 3);
  t.goTop();
  EXPECT_EQ(t.recordNumber(), 3);
  t.skip();
  EXPECT_TRUE(t.eof());
}

TEST_F(Engine, WorkAreasAliasesAndEmptyAreas) {
  TempDir dir;
  writeTable(dir.path(), "PEOPLE", peopleTable());
  TableDef empty = peopleTable();
  empty.records.clear();
  writeTable(dir.path(), "EMPTY", empty);
  Tables t(hostEnv(), settings());

  OpenRequest cat = openRequest(dir.file("PEOPLE"));
  cat.alias = "areas";
  ASSERT_TRUE(t.use(cat));
  ASSERT_TRUE(t.use(openRequest(dir.file("EMPTY"))));
  EXPECT_EQ(t.currentArea(), 2);
  EXPECT_TRUE(t.eof());  // empty table: at end at once
  t.goTop();
  EXPECT_TRUE(t.eof());

  // An alias can be opened only once at a time.
  ErrorLog log;
  OpenRequest twice = openRequest(dir.file("PEOPLE"), true);
  twice.alias = "AREAS";
  EXPECT_FALSE(t.use(twice));
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(t.currentArea(), 3);
  EXPECT_FALSE(t.isOpen());

  EXPECT_TRUE(t.select("Areas"));
  EXPECT_EQ(t.currentArea(), 1);
  EXPECT_EQ(t.field("AREAS", "NAME").text(), "Anna      ");
  EXPECT_FALSE(t.select("PEOPLE"));  // opened under another alias
  t.selectArea(2);
  t.close();
  EXPECT_FALSE(t.isOpen());
  EXPECT_TRUE(t.eof());  // an empty area is at end
  EXPECT_EQ(t.recordNumber(), 0);
  t.pack();  // nothing happens in an empty area
  EXPECT_FALSE(t.memoPack());
  t.close();

  t.selectArea(0);
  EXPECT_EQ(t.currentArea(), 2);  // the lowest free one
  ASSERT_TRUE(t.use(openRequest(dir.file("EMPTY"))));
  EXPECT_EQ(t.currentArea(), 2);
  EXPECT_TRUE(t.select("AREAS"));
  t.skip();
  EXPECT_EQ(t.field("AREAS", "NAME").text(), "Boris     ");
}

TEST_F(Engine, AllWorkAreasFillAndTheNextOpenFails) {
  TempDir dir;
  writeTable(dir.path(), "PEOPLE", peopleTable());
  Tables t(hostEnv(), settings());
  for (int i = 1; i <= Tables::kAreas; ++i) {
    OpenRequest r = openRequest(dir.file("PEOPLE"), true);
    r.alias = "A" + std::to_string(i);
    ASSERT_TRUE(t.use(r)) << i;
    ASSERT_EQ(t.currentArea(), i);
  }
  ErrorLog log;
  OpenRequest r = openRequest(dir.file("PEOPLE"), true);
  r.alias = "ONEMORE";
  EXPECT_FALSE(t.use(r));
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(Engine, DosStyleNamesWithDriveLetterAndBackslashes) {
  TempDir dir;
  writeTable(dir.path(), "PEOPLE", peopleTable());
  std::string dos = "C:" + dir.path() + "/people";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dos)));
  EXPECT_TRUE(t.select("PEOPLE"));
  t.close();
  OpenRequest withDriver = openRequest(dir.file("PEOPLE"), true);
  withDriver.alias = "OTHER";
  withDriver.driver = "dbfqrn";
  EXPECT_TRUE(t.use(withDriver));
}

TEST_F(Engine, MemoFileIsFoundWithoutRegardToCaseAndExactSpellingWins) {
  TempDir dir;
  TableDef s = memoTable();
  const TableBytes b = build(s);
  spit(dir.file("calls.dbf"), b.dbf);
  spit(dir.file("calls.FPT"), b.fpt);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("CALLS"))));
  EXPECT_EQ(t.field("NOTES").text(), "memo one");
  t.close();

  // Beside it a decoy differing only in case: the exact spelling "calls.FPT" wins.
  TableBytes other = build(memoTable());
  other.fpt.replace(other.fpt.find("memo one"), 8, "DECOY!!!");
  spit(dir.file("calls.fpt"), other.fpt);
  ASSERT_TRUE(t.use(openRequest(dir.file("calls"))));
  EXPECT_EQ(t.field("NOTES").text(), "memo one");
}

TEST_F(Engine, MissingFilesGoThroughErrorHandlingWithRetryAndDefault) {
  TempDir dir;
  Tables t(hostEnv(), settings());
  {
    ErrorLog log;
    EXPECT_FALSE(t.use(openRequest(dir.file("NOTHERE"))));
    ASSERT_EQ(log.errors.size(), 1u);
    const Error& e = log.errors[0];
    EXPECT_EQ(e.subsystem, "DBFQRN");
    EXPECT_EQ(e.subcode, 1001);
    EXPECT_EQ(e.dosCode, 2);
    EXPECT_TRUE(e.canRetry);
    EXPECT_TRUE(e.canDefault);
    EXPECT_FALSE(t.isOpen());
    EXPECT_TRUE(t.eof());
  }
  // The memo file is missing; the asker puts it there and retries.
  const TableBytes b = build(memoTable());
  spit(dir.file("T.DBF"), b.dbf);
  {
    std::vector<Error> seen;
    errorHandling().setAsker([&](const Error& e) {
      seen.push_back(e);
      spit(dir.file("T.FPT"), b.fpt);
      return Choice::Retry;
    });
    EXPECT_TRUE(t.use(openRequest(dir.file("T"))));
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].subcode, 1002);
    EXPECT_EQ(seen[0].dosCode, 2);
    EXPECT_EQ(t.field("NOTES").text(), "memo one");
  }
  // Without an asker that can answer, the run ends.
  t.close();
  ::unlink(dir.file("T.FPT").c_str());
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(t.use(openRequest(dir.file("T"))), ProgramExit);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DBFQRN/1002"), std::string::npos) << err;
  EXPECT_NE(err.find("T.FPT"), std::string::npos) << err;
}

// Opens below the work areas, to see the failure that handleError keeps quiet.
table::Failure openDirectly(const TempDir& dir, const std::string& base) {
  std::unique_ptr<table::OpenTable> ot;
  table::OpenParams p;
  p.tablePath = dir.file(base + ".DBF");
  p.memoPath = [&] { return dir.file(base + ".FPT"); };
  return table::OpenTable::open(hostEnv(), p, &ot);
}

// The engine must see a lock held by another open, in this process or another.
TEST_F(Engine, LockedTableFailsQuietlyWithDosError32) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  ErrorLog log;  // must stay empty: DOS 32 with a default is quiet
  {
    Tables first(hostEnv(), settings()), second(hostEnv(), settings());
    ASSERT_TRUE(first.use(openRequest(dir.file("T"))));
    EXPECT_FALSE(second.use(openRequest(dir.file("T"))));
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.currentArea(), 1);
    // A shared open is refused too while the table is held exclusively.
    EXPECT_FALSE(second.use(openRequest(dir.file("T"), true)));

    const table::Failure f = openDirectly(dir, "T");
    EXPECT_EQ(f.kind, table::Failure::Kind::OpenTable);
    EXPECT_EQ(f.status.dosError(), 32);
  }

  // A child process holds the lock; the parent's open fails.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    Tables mine(hostEnv(), settings());
    const char ok = mine.use(openRequest(dir.file("T"))) ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  {
    Tables t(hostEnv(), settings());
    EXPECT_FALSE(t.use(openRequest(dir.file("T"))));
  }
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(log.errors.empty());
  // Only the memo file is held elsewhere: the memo open fails the same way.
  {
    std::unique_ptr<File> memo;
    OpenMode m;
    m.write = true;
    ASSERT_TRUE(hostEnv().open(dir.file("T.FPT"), m, &memo).isOk());
    ASSERT_TRUE(memo->lock().isOk());
    const table::Failure f = openDirectly(dir, "T");
    EXPECT_EQ(f.kind, table::Failure::Kind::OpenMemo);
    EXPECT_EQ(f.status.dosError(), 32);
  }
  Tables t(hostEnv(), settings());
  EXPECT_TRUE(t.use(openRequest(dir.file("T"))));  // free again
}

TEST_F(Engine, SignatureIsWrittenOnlyByAnExclusiveWritableOpen) {
  TempDir dir;
  TableDef s = memoTable();
  const TableBytes b = build(s);
  std::string fpt = b.fpt;
  for (size_t i = 8; i < 512; ++i) fpt[i] = static_cast<char>(i);  // junk in the unused header bytes
  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), fpt);
  {
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"), true)));
    OpenRequest ro = openRequest(dir.file("T"));
    ro.alias = "RO";
    ro.readOnly = true;
    t.close();
    ASSERT_TRUE(t.use(ro));
  }
  EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);
  {
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  }
  const std::string after = slurp(dir.file("T.FPT"));
  ASSERT_EQ(after.size(), fpt.size());
  EXPECT_EQ(after.substr(0, 8), fpt.substr(0, 8));
  EXPECT_EQ(after.substr(8, 8), std::string("QrnMemo\0", 8));
  EXPECT_EQ(after.substr(16, 496), std::string(496, '\0'));
  EXPECT_EQ(after.substr(512), fpt.substr(512));
  EXPECT_EQ(slurp(dir.file("T.DBF")), b.dbf);
}

// The signature goes only into a memo file that stays: one that the packing
// run replaces is never written (another name of it still shows its bytes),
// and one that another program has open when the table is closed stays as it
// is until an open and close that nobody disturbs.
TEST_F(Engine, SignatureGoesOnlyIntoTheMemoFileThatStays) {
  TempDir dir;
  const TableBytes b = build(memoTable());
  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), b.fpt);
  ASSERT_EQ(::link(dir.file("T.FPT").c_str(), dir.file("OLD.FPT").c_str()), 0);
  {
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    t.memoPack(MemoPackOptions{});
    t.pack();
    t.memoPack();
    t.close();
  }
  EXPECT_EQ(slurp(dir.file("OLD.FPT")), b.fpt) << "the replaced memo file was written";
  EXPECT_TRUE(readTable(dir.file("T.DBF"), dir.file("T.FPT")).signature);

  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), b.fpt);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  {
    std::ifstream other(dir.file("T.FPT"), std::ios::binary);  // another program opens it meanwhile
    ASSERT_TRUE(other.good());
    t.close();
  }
  EXPECT_EQ(slurp(dir.file("T.FPT")), b.fpt);
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  t.close();
  EXPECT_TRUE(readTable(dir.file("T.DBF"), dir.file("T.FPT")).signature);
  EXPECT_EQ(slurp(dir.file("T.DBF")), b.dbf);
}

}  // namespace
}  // namespace quern::test
