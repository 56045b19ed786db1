// The real program killed mid-run: quern-pack runs over a database of several
// tables and is stopped with SIGKILL just before its N-th call that changes a
// file (counted by a preloaded library, so the instants do not depend on how
// fast the machine is), for N across the whole run. Every table must then open
// as its complete old or complete new self, and after the next run hold
// exactly its live records and their memos.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/runtime/runtime.h"
#include "platform/table/rewrite/replace.h"
#include "table_test_util.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

#ifdef QUERN_PACK_BINARY

constexpr int kTables = 4;

std::string tableName(int i) { return "ART" + std::to_string(i); }

TableDef articles(int variant) {
  TableDef s;
  s.version = variant % 2 == 0 ? 0xF5 : 0x30;
  s.blockSize = variant % 2 == 0 ? 64 : 512;
  s.garbageBetween = true;
  const int width = variant % 2 == 0 ? 10 : 4;
  s.fields = {{"ID", 'N', 8}, {"TITLE", 'C', 30}, {"BODY", 'M', width}, {"PIC", 'P', width}};
  for (int r = 0; r < 6000; ++r) {
    const std::string id = std::to_string(r);
    TableDef::Record rec;
    rec.flag = (r * 7 + variant) % 3 == 0 ? '*' : ' ';
    rec.cells = {std::string(8 - id.size(), ' ') + id, "title " + id,
                 Memo{1, "body of " + id + std::string(static_cast<size_t>(r % 400), 'b')},
                 r % 5 == 0 ? Cell{Memo{0, std::string(40, static_cast<char>(r))}} : Cell{std::string()}};
    s.records.push_back(std::move(rec));
  }
  return s;
}

TableDef catalog() {
  TableDef s;
  s.version = 0x03;
  s.fields = {{"FILENAME", 'C', 12}};
  for (int i = 0; i < kTables; ++i) s.records.push_back({{tableName(i)}});
  return s;
}

void makeDatabase(const std::string& dir, const std::vector<TableDef>& defs) {
  spit(dir + "/ATRIUM.INI", "BASEDIR=" + dir + "/BASE\r\n");
  const std::string base = dir + "/BASE";
  std::filesystem::create_directory(base);
  writeTable(base, "QUERN", catalog());
  for (int i = 0; i < kTables; ++i) writeTable(base, tableName(i), defs[static_cast<size_t>(i)]);
  spit(base + "/ART0.CDX", std::string(4096, 'i'));
}

// Runs quern-pack in `dir`, killed before its `killAt`-th counted call (0: not
// killed); with `countFile` the number of counted calls is written there.
pid_t startPacker(const std::string& dir, long killAt = 0, const std::string& countFile = "",
                  const std::string& errorOutput = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    if (killAt > 0 || !countFile.empty()) {
      ::setenv("LD_PRELOAD", QUERN_KILL_AT_LIBRARY, 1);
      ::setenv("QUERN_KILL_AT", std::to_string(killAt).c_str(), 1);
      if (!countFile.empty()) ::setenv("QUERN_KILL_COUNT", countFile.c_str(), 1);
    }
    std::freopen("/dev/null", "w", stdout);
    std::freopen(errorOutput.c_str(), "w", stderr);
    std::freopen("/dev/null", "r", stdin);
    ::execl(QUERN_PACK_BINARY, "quern-pack", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  return pid;
}

int runPacker(const std::string& dir) {
  int status = 0;
  ::waitpid(startPacker(dir), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number of counted calls of one whole run.
long countedCalls(const std::string& dir) {
  const std::string countFile = dir + "/calls.count";
  int status = 0;
  ::waitpid(startPacker(dir, 0, countFile), &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const long n = std::atol(slurp(countFile).c_str());
  std::remove(countFile.c_str());
  return n;
}

// Only the tables and their memo files may be left in the folder (and the
// index file while the run has not reached its deletion).
void expectOnlyTables(const std::string& base, bool indexToo) {
  for (const auto& name : listFolder(base)) {
    const std::string ext = name.substr(name.find('.') + 1);
    EXPECT_TRUE(ext == "DBF" || ext == "FPT" || (indexToo && name == "ART0.CDX")) << "left behind: " << name;
  }
}

// Kills a run over a fresh database before its `killAt`-th call: right after,
// every table opens as its whole old or new self, and the next run finishes the job.
void killedThenWhole(const std::vector<TableDef>& defs, long killAt, long calls) {
  TempDir dir;
  makeDatabase(dir.path(), defs);
  const std::string base = dir.file("BASE");
  SCOPED_TRACE("killed before call " + std::to_string(killAt) + " of " + std::to_string(calls));
  const pid_t pid = startPacker(dir.path(), killAt);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended before its kill";

  // Right after the kill: each table old or new, as the engine's next open finds it.
  for (int i = 0; i < kTables; ++i) {
    const std::string name = base + "/" + tableName(i);
    {
      ErrorLog log(Choice::Quit);
      Tables t(hostEnv(), settings());
      ASSERT_TRUE(t.use(openRequest(name)));
    }
    const TableContent c = readTable(name + ".DBF", name + ".FPT");
    ASSERT_EQ(c.error, "") << tableName(i);
    const TableDef& def = defs[static_cast<size_t>(i)];
    EXPECT_TRUE(c.rows == rowsOf(def) || c.rows == rowsOf(def, true)) << tableName(i);
  }
  expectOnlyTables(base, true);

  // The next run finishes the job.
  ASSERT_EQ(runPacker(dir.path()), 0);
  for (int i = 0; i < kTables; ++i) {
    const std::string name = base + "/" + tableName(i);
    EXPECT_EQ(readTable(name + ".DBF", name + ".FPT").rows, rowsOf(defs[static_cast<size_t>(i)], true))
        << tableName(i);
  }
  EXPECT_EQ(readTable(base + "/QUERN.DBF", "").rows, rowsOf(catalog(), true));
  expectOnlyTables(base, false);
}

class KillPacker : public test::WithRuntime {};

TEST_F(KillPacker, AtInstantsAcrossTheRunEveryTableStaysWhole) {
  std::vector<TableDef> defs;
  for (int i = 0; i < kTables; ++i) defs.push_back(articles(i));

  // One whole run first: how many calls it makes, and that it packs.
  TempDir whole;
  makeDatabase(whole.path(), defs);
  const long calls = countedCalls(whole.path());
  ASSERT_GT(calls, 40);
  for (int i = 0; i < kTables; ++i)
    ASSERT_EQ(readTable(whole.file("BASE/" + tableName(i) + ".DBF"), whole.file("BASE/" + tableName(i) + ".FPT")).rows,
              rowsOf(defs[static_cast<size_t>(i)], true));

  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    // Spread over the run, from its first change to its last.
    const long killAt = 1 + round * (calls - 1) / (kRounds - 1);
    SCOPED_TRACE("round " + std::to_string(round));
    killedThenWhole(defs, killAt, calls);
    if (HasFatalFailure()) return;
  }
}

// The run's last tables have their switches made together at its end: killed
// before each call of that batch, every table is still whole.
TEST_F(KillPacker, AtEveryCallOfTheLastBatchEveryTableStaysWhole) {
  std::vector<TableDef> defs;
  for (int i = 0; i < kTables; ++i) defs.push_back(articles(i));
  TempDir whole;
  makeDatabase(whole.path(), defs);
  const long calls = countedCalls(whole.path());
  // Each of the four tables' switch: two file syncs, the memo header, the
  // intent written and synced, two renames, the removals; and the barriers.
  constexpr long kBatchCalls = 4 * 11 + 4;
  ASSERT_GT(calls, kBatchCalls);
  for (long killAt = calls - kBatchCalls; killAt <= calls; ++killAt) {
    killedThenWhole(defs, killAt, calls);
    if (HasFatalFailure()) return;
  }
}
// Killed with a whole intent record on disk (in the window before the
// renames and in the one between them), then `edit`, a python3 program given
// the table and its memo file, changes them as another program would before
// the next run. The next run keeps what it wrote, sets the new files aside and
// stops with an error naming the table. With `oldMemoOnly` only the instants
// where the memo file is still the one the run read count, and the window is
// whether the table has been switched by then.
void killThenEdit(const std::string& edit, bool oldMemoOnly = false) {
  std::vector<TableDef> defs;
  for (int i = 0; i < kTables; ++i) defs.push_back(articles(i));
  TempDir whole;
  makeDatabase(whole.path(), defs);
  const long calls = countedCalls(whole.path());
  ASSERT_GT(calls, 0);
  int windows[2] = {0, 0};
  for (long killAt = 1; killAt <= calls && (windows[0] == 0 || windows[1] == 0); ++killAt) {
    TempDir dir;
    makeDatabase(dir.path(), defs);
    const std::string base = dir.file("BASE");
    int status = 0;
    ::waitpid(startPacker(dir.path(), killAt), &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string table;
    for (int i = 0; i < kTables && table.empty(); ++i)
      if (fileExists(base + "/" + tableName(i) + ".DBF.qrn-intent") &&
          fileExists(base + "/" + tableName(i) + ".DBF.qrn-memo"))
        table = tableName(i);
    if (table.empty()) continue;
    const std::string name = base + "/" + table;
    std::vector<table::Move> moves;
    if (!table::decodeIntent(slurp(name + ".DBF.qrn-intent"), &moves)) continue;
    int window = fileExists(name + ".DBF.qrn-new") ? 0 : 1;
    if (oldMemoOnly) {
      DirEntry memo, dbf;
      if (!hostEnv().stat(name + ".FPT", &memo).isOk() || !(memo.id == moves[1].replaced.id)) continue;
      window = hostEnv().stat(name + ".DBF", &dbf).isOk() && dbf.id == moves[0].installed.id ? 1 : 0;
    }
    ++windows[window];
    SCOPED_TRACE("killed before call " + std::to_string(killAt) +
                 (window == 0 ? ", before the renames" : ", between them"));
    ::usleep(20000);  // modification times are kept in ticks of a few milliseconds
    const std::string command = "/usr/bin/python3 -c \"" + edit + "\" " + name + ".DBF " + name + ".FPT";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string dbf = slurp(name + ".DBF"), fpt = slurp(name + ".FPT");

    const std::string err = dir.file("err.txt");
    ::waitpid(startPacker(dir.path(), 0, "", err), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    const std::string said = slurp(err);
    EXPECT_NE(said.find("изменила другая программа"), std::string::npos) << said;
    EXPECT_NE(said.find(table + ".DBF"), std::string::npos) << said;
    EXPECT_EQ(slurp(name + ".DBF"), dbf);
    EXPECT_EQ(slurp(name + ".FPT"), fpt);
    EXPECT_TRUE(fileExists(name + ".DBF.unused-new-memo"));
    if (!oldMemoOnly) {
      EXPECT_EQ(fileExists(name + ".DBF.unused-new-table"), window == 0);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(windows[0], 0);
  EXPECT_GT(windows[1], 0);
}

// A record and a memo appended.
TEST_F(KillPacker, ThenAnotherProgramsEditIsKept) {
  killThenEdit(
      "import struct,sys\n"
      "d,f=sys.argv[1],sys.argv[2]\n"
      "m=open(f,'ab'); m.write(b'\\0\\0\\0\\1\\0\\0\\0\\5added'); m.close()\n"
      "t=open(d,'r+b'); h=t.read(12); n,=struct.unpack('<I',h[4:8]); hl,rl=struct.unpack('<HH',h[8:12])\n"
      "t.seek(hl+n*rl); t.write(b' '+b'A'*(rl-1)+b'\\x1a'); t.seek(4); t.write(struct.pack('<I',n+1)); t.close()\n");
}

// One letter of a memo changed in place in the memo file the run read, and
// its modification time put back: its stamp is as the intent noted it, as
// after an edit within the same second on a file system of whole seconds.
TEST_F(KillPacker, ThenAMemoEditThatKeepsTheStampIsKept) {
  killThenEdit(
      "import os,sys\n"
      "f=sys.argv[2]; st=os.stat(f)\n"
      "m=open(f,'r+b'); b=m.read(); at=b.find(b'body of 1'); assert at>0; m.seek(at); m.write(b'B'); m.close()\n"
      "os.utime(f,ns=(st.st_atime_ns,st.st_mtime_ns)); assert os.stat(f).st_mtime_ns==st.st_mtime_ns\n",
      true);
}

#else

TEST_F(KillPacker, AtInstantsAcrossTheRunEveryTableStaysWhole) {
  GTEST_SKIP() << "quern-pack is not part of this build";
}

#endif

}  // namespace
}  // namespace quern::test
