// Crash safety, step by step: the packing run's work on one table (open,
// memo compaction, pack, memo compaction) is stopped at every step that
// changes something, the folder is made what a power cut would leave, and the
// next open must find the complete old table or the complete new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "platform/table/rewrite/replace.h"
#include "table_test_util.h"
#include "tests/support/fault_env.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

const std::vector<std::string> kTableFiles = {"T.DBF", "T.FPT"};

TableDef crashTable() {
  TableDef s = memoTable(10, 64);
  s.fields.push_back({"BIN", 'M', 4});  // both reference forms in one table
  for (auto& r : s.records) r.cells.push_back(Memo{0, std::string("\0\x01\x1A bin", 6)});
  return s;
}

// The packing run's calls for one listed table.
void packingRun(Env& env, const std::string& dir, WarningSink& warnings = errorOutputWarnings()) {
  Tables t(env, settings(), warnings);
  if (!t.use(openRequest(dir + "/T"))) return;
  t.memoPack(MemoPackOptions{});
  t.pack();
  t.memoPack();
  t.close();  // the work is carried out here, in one pass, as in the run
}

// After recovery: every live record with its memos, deleted ones either all
// there (old) or all gone (new), nothing else in the folder.
void expectOldOrNew(const std::string& dir, const TableDef& def, const std::string& where) {
  SCOPED_TRACE(where);
  ErrorLog log(Choice::Quit);
  {
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(dir + "/T"))) << where;
    EXPECT_TRUE(t.field("NOTES").isText());
  }
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : toUtf8(errorMessage(log.errors[0])));
  EXPECT_EQ(listFolder(dir), kTableFiles);
  const TableContent c = readTable(dir + "/T.DBF", dir + "/T.FPT");
  ASSERT_EQ(c.error, "");
  const bool old = c.rows == rowsOf(def);
  const bool packed = c.rows == rowsOf(def, true);
  EXPECT_TRUE(old || packed) << "records: " << c.rows.size();
}

class CrashWalk : public test::WithRuntime {
 protected:
  void SetUp() override {
    def_ = crashTable();
    bytes_ = build(def_);
    TempDir dir;
    FaultEnv env;
    reset(dir.path());
    env.watch(dir.path());
    packingRun(env, dir.path());
    steps_ = env.steps();
    // The run did its work: packed, compacted, signed.
    const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
    ASSERT_EQ(c.rows, rowsOf(def_, true));
    ASSERT_TRUE(c.signature);
    ASSERT_GT(steps_, 20);
  }

  void reset(const std::string& dir) {
    for (const auto& name : listFolder(dir)) std::remove((dir + "/" + name).c_str());
    spit(dir + "/T.DBF", bytes_.dbf);
    spit(dir + "/T.FPT", bytes_.fpt);
  }

  // Runs the packing run in `dir` until step `k`, then makes the folder what a
  // power cut leaves, with the unsynced folder changes chosen by `keep`.
  long crashAt(const std::string& dir, long k, uint64_t keep) {
    reset(dir);
    FaultEnv env;
    env.watch(dir);
    env.crashAtStep(k);
    bool crashed = false;
    try {
      packingRun(env, dir);
    } catch (const SimulatedCrash&) {
      crashed = true;
    }
    EXPECT_TRUE(crashed) << "step " << k;
    const long pending = env.pendingDirChanges();
    env.materialize(keep);
    return pending;
  }

  TableDef def_;
  TableBytes bytes_;
  long steps_ = 0;
};

TEST_F(CrashWalk, EveryStepWithEverySubsetOfUnsyncedFolderChanges) {
  TempDir dir;
  long runs = 0;
  for (long k = 1; k <= steps_; ++k) {
    const long pending = crashAt(dir.path(), k, FaultEnv::kKeepAll);
    ASSERT_LE(pending, 10) << "step " << k;
    for (uint64_t keep = 0; keep < (uint64_t{1} << pending); ++keep) {
      ++runs;
      crashAt(dir.path(), k, keep);
      expectOldOrNew(dir.path(), def_,
                     "crash at step " + std::to_string(k) + ", folder changes kept (mask) " + std::to_string(keep) +
                         " of " + std::to_string(pending));
      if (HasFatalFailure()) return;
    }
  }
  RecordProperty("runs", static_cast<int>(runs));
  EXPECT_GT(runs, steps_);
}

// The recovery itself is stopped at each of its steps; the open after it still finds a whole table.
TEST_F(CrashWalk, CrashDuringRecovery) {
  TempDir dir;
  long recoveries = 0;
  for (long k = 1; k <= steps_; ++k) {
    for (uint64_t keep : {uint64_t{0}, FaultEnv::kKeepAll}) {
      crashAt(dir.path(), k, keep);
      FaultEnv counting;
      counting.watch(dir.path());
      {
        Tables t(counting, settings());
        ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
      }
      const long steps = counting.steps();
      for (long r = 1; r <= steps; ++r) {
        ++recoveries;
        crashAt(dir.path(), k, keep);
        FaultEnv env;
        env.watch(dir.path());
        env.crashAtStep(r);
        try {
          Tables t(env, settings());
          t.use(openRequest(dir.file("T")));
        } catch (const SimulatedCrash&) {
        }
        env.materialize(r % 2 == 0 ? FaultEnv::kKeepAll : 0);
        expectOldOrNew(dir.path(), def_, "crash at " + std::to_string(k) + ", recovery crash at " + std::to_string(r));
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(recoveries, 0);
}

// A failing step (I/O error) at every point: the default answer skips the
// operation, the files stay whole and no working file is left behind.
TEST_F(CrashWalk, FailureAtEveryStep) {
  TempDir dir;
  for (long k = 1; k <= steps_; ++k) {
    reset(dir.path());
    {
      ErrorLog log(Choice::Default);
      WarningLog warnings;
      FaultEnv env;
      env.failStep(k);
      packingRun(env, dir.path(), warnings);
      // Reported as an error, or as a line naming the memo file for a working
      // file that could not be made; unreported only when the work got done
      // another way (the calls one by one after the one pass could not start).
      const bool warned = !warnings.lines.empty() && warnings.lines[0].find("T.FPT") != std::string::npos;
      if (log.errors.empty() && !warned) {
        const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
        EXPECT_EQ(c.rows, rowsOf(def_, true)) << "a failure at step " << k << " went unreported and the work undone";
        EXPECT_EQ(slurp(dir.file("T.FPT")).find("deleted's memo"), std::string::npos) << "step " << k;
      }
      for (const Error& e : log.errors) {
        EXPECT_EQ(e.subsystem, "DBFQRN");
        EXPECT_NE(e.dosCode, 0);
      }
    }
    expectOldOrNew(dir.path(), def_, "failure at step " + std::to_string(k));
    if (HasFatalFailure()) return;
  }
}

class FullDisk : public test::WithRuntime {};

TEST_F(FullDisk, PackAndCompactionReportWriteFaultsAndKeepTheOriginal) {
  enum Work { Pack, Memo, MemoWithProgress, PackingRun };
  struct Case {
    const char* name;
    Work work;
    bool diskFull;  // else a plain I/O error on the second write
    int dosCode;
    const char* words;
  };
  for (const Case& k : {Case{"pack, disk full", Pack, true, 39, "места на диске"},
                        Case{"memo, disk full", Memo, true, 39, "места на диске"},
                        Case{"memo with progress, disk full", MemoWithProgress, true, 39, "места на диске"},
                        Case{"packing run, disk full", PackingRun, true, 39, "места на диске"},
                        Case{"pack, write error", Pack, false, 29, "Ошибка записи"},
                        Case{"memo, write error", Memo, false, 29, "Ошибка записи"},
                        Case{"memo with progress, write error", MemoWithProgress, false, 29, "Ошибка записи"},
                        Case{"packing run, write error", PackingRun, false, 29, "Ошибка записи"}}) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    TableDef s = crashTable();
    s.signature = true;  // the open writes nothing
    writeTable(dir.path(), "T", s);
    const std::string dbf = slurp(dir.file("T.DBF")), fpt = slurp(dir.file("T.FPT"));
    ErrorLog log(Choice::Default);
    FaultEnv env;
    Tables t(env, settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    if (k.diskFull)
      env.limitSpace(100);
    else
      env.failWrite(2);
    MemoPackOptions withProgress;
    withProgress.progress = [](long) {};
    switch (k.work) {
      case Pack: t.pack(); break;
      case Memo: EXPECT_TRUE(t.memoPack()); break;  // the preconditions hold; the work comes later
      case MemoWithProgress: EXPECT_FALSE(t.memoPack(withProgress)); break;  // done at once
      case PackingRun:
        t.memoPack(MemoPackOptions{});
        t.pack();
        t.memoPack();
        break;
    }
    EXPECT_EQ(t.recordCount(), 5);  // the observation carries the work out; it fails, nothing changed
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].dosCode, k.dosCode);
    EXPECT_EQ(log.errors[0].subcode, subcode::kWrite);
    EXPECT_NE(toUtf8(log.errors[0].description).find(k.words), std::string::npos);
    EXPECT_TRUE(log.errors[0].canRetry);
    EXPECT_TRUE(log.errors[0].canDefault);
    t.close();
    EXPECT_EQ(slurp(dir.file("T.DBF")), dbf);
    EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);
    EXPECT_EQ(listFolder(dir.path()), kTableFiles);
  }
}

// "Повторить" after the disk has room again: the operation is done once, whole.
TEST_F(FullDisk, RetryAfterSpaceIsFreed) {
  for (bool packingRun : {false, true}) {
    SCOPED_TRACE(packingRun ? "packing run" : "pack");
    TempDir dir;
    TableDef s = crashTable();
    writeTable(dir.path(), "T", s);
    FaultEnv env;
    ErrorLog log;
    errorHandling().setAsker([&](const Error& e) {
      log.errors.push_back(e);
      env.limitSpace(UINT64_MAX);
      return Choice::Retry;
    });
    Tables t(env, settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    env.limitSpace(100);
    if (packingRun) t.memoPack();
    t.pack();
    if (packingRun) t.memoPack();
    t.close();
    EXPECT_EQ(log.errors.size(), 1u);
    const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
    EXPECT_EQ(c.rows, rowsOf(s, true));
    if (packingRun) {
      EXPECT_EQ(slurp(dir.file("T.FPT")).find("deleted's memo"), std::string::npos);
    }
    EXPECT_EQ(listFolder(dir.path()), kTableFiles);
  }
}

}  // namespace
}  // namespace quern::test

namespace quern::test {
namespace {

class CrashThenEdit : public test::WithRuntime {
 protected:
  // Crashed at every step in turn; where a whole intent record is on disk
  // and a rename is still to come, `edit` changes the files in the folder
  // as another program would, and the next open must keep what it wrote.
  void crashThenEdit(const std::function<void(const std::string& dir)>& edit) {
    const TableBytes b = build(crashTable());
    TempDir dir;
    int windows[2] = {0, 0};
    for (long k = 1;; ++k) {
      for (const auto& name : listFolder(dir.path())) std::remove(dir.file(name).c_str());
      spit(dir.file("T.DBF"), b.dbf);
      spit(dir.file("T.FPT"), b.fpt);
      {
        FaultEnv env;
        env.watch(dir.path());
        env.crashAtStep(k);
        try {
          packingRun(env, dir.path());
          break;  // every step tried
        } catch (const SimulatedCrash&) {
        }
        env.materialize(FaultEnv::kKeepAll);
      }
      const auto names = listFolder(dir.path());
      auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
      std::vector<table::Move> moves;
      if (!has("T.DBF.qrn-intent") || !table::decodeIntent(slurp(dir.file("T.DBF.qrn-intent")), &moves)) continue;
      const int window = has("T.DBF.qrn-new") ? 0 : 1;
      if (!has("T.DBF.qrn-memo")) continue;  // both renames done
      ++windows[window];
      SCOPED_TRACE("crash at step " + std::to_string(k) + (window == 0 ? ", before the renames" : ", between them"));
      usleep(20000);  // modification times are kept in ticks of a few milliseconds
      edit(dir.path());
      const std::string dbf = slurp(dir.file("T.DBF")), fpt = slurp(dir.file("T.FPT"));

      ErrorLog log(Choice::Default);
      {
        Tables t(hostEnv(), settings());
        EXPECT_FALSE(t.use(openRequest(dir.file("T"))));
      }
      ASSERT_EQ(log.errors.size(), 1u);
      const std::string message = toUtf8(errorMessage(log.errors[0]));
      EXPECT_NE(message.find("изменила другая программа"), std::string::npos) << message;
      EXPECT_NE(message.find("T.DBF"), std::string::npos) << message;
      EXPECT_EQ(slurp(dir.file("T.DBF")), dbf);
      EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);
      EXPECT_TRUE(fileExists(dir.file("T.DBF.unused-new-memo")));
      EXPECT_EQ(fileExists(dir.file("T.DBF.unused-new-table")), window == 0);
      EXPECT_FALSE(fileExists(dir.file("T.DBF.qrn-intent")));
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(windows[0], 0);
    EXPECT_GT(windows[1], 0);
  }
};

// Crashed, then another program edits the files before the next open: in the
// window after the intent and before the renames (the old files whole), and
// between the two renames (the new table beside the old memo file). The next
// open keeps what that program wrote, sets the new files aside, and raises an
// error naming the table.
TEST_F(CrashThenEdit, AnotherProgramsEditIsKeptInBothWindows) {
  crashThenEdit([](const std::string& dir) {
    // The other program: a memo appended to the memo file, a record to the table.
    std::string fpt = slurp(dir + "/T.FPT"), dbf = slurp(dir + "/T.DBF");
    fpt += std::string(
        "\0\0\0\x01\0\0\0\x05"
        "added",
        13);
    const size_t recordLength = static_cast<uint8_t>(dbf[10]) | static_cast<uint8_t>(dbf[11]) << 8;
    dbf.insert(dbf.size() - 1, " " + std::string(recordLength - 1, 'A'));
    ++dbf[4];  // the record count (small)
    spit(dir + "/T.FPT", fpt);
    spit(dir + "/T.DBF", dbf);
  });
}

// The memo file alone edited in place, one letter of a live memo, and its
// modification time put back: the stamp (device, inode, size, time) is as
// the intent noted it, as after an edit within the same second on a file
// system of whole seconds. Only the memo file's checksum tells.
TEST_F(CrashThenEdit, AMemoEditThatKeepsTheStampIsKept) {
  crashThenEdit([](const std::string& dir) {
    const std::string path = dir + "/T.FPT";
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string fpt = slurp(path);
    const size_t at = fpt.find("memo one");
    ASSERT_NE(at, std::string::npos);
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(at), SEEK_SET);
    std::fputc('M', f);
    std::fclose(f);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  });
}

}  // namespace
}  // namespace quern::test

namespace quern::test {
namespace {

// Two listed tables whose switches are made together, and a file of another
// program beside them: each barrier of the batch is one folder sync serving both.
const std::vector<std::string> kBatchTables = {"A", "B"};
const std::vector<std::string> kBatchFolder = {"A.DBF", "A.FPT", "B.DBF", "B.FPT", "NOTES.TXT"};

void batchRun(Env& env, const std::string& dir, size_t together = 8,
              WarningSink& warnings = errorOutputWarnings()) {
  Tables t(env, settings(), warnings);
  t.groupSwitches(together);
  for (const std::string& name : kBatchTables) {
    if (!t.use(openRequest(dir + "/" + name))) continue;
    t.memoPack(MemoPackOptions{});
    t.pack();
    t.memoPack();
    t.close();
  }
  t.finishSwitches();
}

class BatchCrashWalk : public test::WithRuntime {
 protected:
  void SetUp() override {
    def_ = crashTable();
    bytes_ = build(def_);
    TempDir dir;
    FaultEnv env;
    reset(dir.path());
    env.watch(dir.path());
    batchRun(env, dir.path());
    steps_ = env.steps();
    for (const std::string& name : kBatchTables)
      ASSERT_EQ(readTable(dir.file(name + ".DBF"), dir.file(name + ".FPT")).rows, rowsOf(def_, true)) << name;
  }

  void reset(const std::string& dir) {
    for (const auto& name : listFolder(dir)) std::remove((dir + "/" + name).c_str());
    for (const std::string& name : kBatchTables) {
      spit(dir + "/" + name + ".DBF", bytes_.dbf);
      spit(dir + "/" + name + ".FPT", bytes_.fpt);
    }
    spit(dir + "/NOTES.TXT", "another program's");
  }

  long crashAt(const std::string& dir, long k, uint64_t keep) {
    reset(dir);
    ErrorLog log(Choice::Default);  // what the areas' end meets after the crash
    FaultEnv env;
    env.watch(dir);
    env.crashAtStep(k);
    bool crashed = false;
    try {
      batchRun(env, dir);
    } catch (const SimulatedCrash&) {
      crashed = true;
    }
    EXPECT_TRUE(crashed) << "step " << k;
    const long pending = env.pendingDirChanges();
    env.materialize(keep);
    return pending;
  }

  // Each table wholly old or wholly new, opened by its own recovery alone,
  // and nothing else in the folder but the other program's file, untouched.
  void expectEachOldOrNew(const std::string& dir, const std::string& where) {
    SCOPED_TRACE(where);
    ErrorLog log(Choice::Quit);
    {
      Tables t(hostEnv(), settings());
      for (const std::string& name : kBatchTables) {
        ASSERT_TRUE(t.use(openRequest(dir + "/" + name))) << name;
        EXPECT_TRUE(t.field("NOTES").isText()) << name;
      }
    }
    EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : toUtf8(errorMessage(log.errors[0])));
    EXPECT_EQ(listFolder(dir), kBatchFolder);
    EXPECT_EQ(slurp(dir + "/NOTES.TXT"), "another program's");
    for (const std::string& name : kBatchTables) {
      const TableContent c = readTable(dir + "/" + name + ".DBF", dir + "/" + name + ".FPT");
      ASSERT_EQ(c.error, "") << name;
      EXPECT_TRUE(c.rows == rowsOf(def_) || c.rows == rowsOf(def_, true)) << name << ": records " << c.rows.size();
    }
  }

  TableDef def_;
  TableBytes bytes_;
  long steps_ = 0;
};

// The batch's barriers serve both tables: one folder sync for each of the
// four instead of one for each table.
TEST_F(BatchCrashWalk, TheBatchSharesItsFolderSyncs) {
  TempDir dir;
  reset(dir.path());
  FaultEnv oneByOne;
  batchRun(oneByOne, dir.path(), 0);
  EXPECT_EQ(oneByOne.steps() - steps_, 4);
}

// What a switch frees (the replaced files, the removed intent records) is
// closed beside the run, each once no name leads to it: its last close frees
// its blocks, which can wait for the device.
TEST_F(BatchCrashWalk, TheFreedFilesAreClosedBesideTheRun) {
  TempDir dir;
  reset(dir.path());
  FaultEnv env;
  batchRun(env, dir.path());
  std::vector<std::string> names;
  for (const FaultEnv::ClosedLater& c : env.closedLater()) {
    EXPECT_FALSE(c.stillNamed) << c.name;
    names.push_back(c.name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.DBF", "A.DBF.qrn-intent", "A.FPT", "B.DBF", "B.DBF.qrn-intent",
                                             "B.FPT"}));
}

TEST_F(BatchCrashWalk, EveryStepWithEverySubsetOfUnsyncedFolderChanges) {
  TempDir dir;
  long runs = 0;
  for (long k = 1; k <= steps_; ++k) {
    const long pending = crashAt(dir.path(), k, FaultEnv::kKeepAll);
    ASSERT_LE(pending, 10) << "step " << k;
    for (uint64_t keep = 0; keep < (uint64_t{1} << pending); ++keep) {
      ++runs;
      crashAt(dir.path(), k, keep);
      expectEachOldOrNew(dir.path(), "crash at step " + std::to_string(k) + ", folder changes kept (mask) " +
                                         std::to_string(keep) + " of " + std::to_string(pending));
      if (HasFatalFailure()) return;
    }
  }
  RecordProperty("runs", static_cast<int>(runs));
  EXPECT_GT(runs, steps_);
}

// Another program opens both tables at a step of the run (their leases are
// broken from then on): a table whose switch had not begun its renames is
// passed over as in use, said on a line of its own, and none is damaged.
TEST_F(BatchCrashWalk, AnotherProgramOpensTheTablesAtAnyStep) {
  TempDir dir;
  int passedOver = 0;
  for (long k = 1; k <= steps_; ++k) {
    reset(dir.path());
    {
      ErrorLog log(Choice::Default);
      WarningLog warnings;
      FaultEnv env;
      env.breakLeasesAtStep(k);
      batchRun(env, dir.path(), 8, warnings);
      EXPECT_TRUE(log.errors.empty()) << "step " << k;
      for (const std::string& name : kBatchTables) {
        if (readTable(dir.file(name + ".DBF"), dir.file(name + ".FPT")).rows != rowsOf(def_)) continue;
        ++passedOver;
        const bool said = std::any_of(warnings.lines.begin(), warnings.lines.end(), [&](const std::string& line) {
          return line.find(name + ".DBF") != std::string::npos && line.find("passed over") != std::string::npos;
        });
        EXPECT_TRUE(said) << name << " left as it was without a word, leases broken at step " << k;
      }
    }
    expectEachOldOrNew(dir.path(), "leases broken at step " + std::to_string(k));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(passedOver, 0);
}

// A failing step at every point of the batch: each table is whole, old or
// new, no working file stays, and a failure is raised as an error.
TEST_F(BatchCrashWalk, FailureAtEveryStep) {
  TempDir dir;
  for (long k = 1; k <= steps_; ++k) {
    reset(dir.path());
    {
      ErrorLog log(Choice::Default);
      WarningLog warnings;
      FaultEnv env;
      env.failStep(k);
      batchRun(env, dir.path());
      for (const Error& e : log.errors) EXPECT_EQ(e.subsystem, "DBFQRN") << "step " << k;
    }
    expectEachOldOrNew(dir.path(), "failure at step " + std::to_string(k));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace quern::test
