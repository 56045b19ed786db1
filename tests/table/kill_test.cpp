// The real program killed at random instants: quern-pack runs over a database
// of several tables and is stopped with SIGKILL somewhere in its work. Every
// table must then open as its complete old or complete new self, and after
// the next run hold exactly its live records and their memos.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "table_test_util.h"

namespace quern::testing {
namespace {

#ifdef QUERN_PACK_BINARY

constexpr int kTables = 4;

std::string tableName(int i) { return "ART" + std::to_string(i); }

TableSpec articles(int seed) {
  TableSpec s;
  s.version = seed % 2 == 0 ? 0xF5 : 0x30;
  s.blockSize = seed % 2 == 0 ? 64 : 512;
  s.garbageBetween = true;
  const int width = seed % 2 == 0 ? 10 : 4;
  s.fields = {{"ID", 'N', 8}, {"TITLE", 'C', 30}, {"BODY", 'M', width}, {"PIC", 'P', width}};
  for (int r = 0; r < 6000; ++r) {
    const std::string id = std::to_string(r);
    TableSpec::Record rec;
    rec.flag = (r * 7 + seed) % 3 == 0 ? '*' : ' ';
    rec.cells = {std::string(8 - id.size(), ' ') + id, "title " + id,
                 Memo{1, "body of " + id + std::string(static_cast<size_t>(r % 400), 'b')},
                 r % 5 == 0 ? Cell{Memo{0, std::string(40, static_cast<char>(r))}} : Cell{std::string()}};
    s.records.push_back(std::move(rec));
  }
  return s;
}

TableSpec catalog() {
  TableSpec s;
  s.version = 0x03;
  s.fields = {{"FILENAME", 'C', 12}};
  for (int i = 0; i < kTables; ++i) s.records.push_back({{tableName(i)}});
  return s;
}

void makeDatabase(const std::string& dir, const std::vector<TableSpec>& specs) {
  spit(dir + "/ATRIUM.INI", "BASEDIR=" + dir + "/BASE\r\n");
  const std::string base = dir + "/BASE";
  std::filesystem::create_directory(base);
  writeTable(base, "QUERN", catalog());
  for (int i = 0; i < kTables; ++i) writeTable(base, tableName(i), specs[static_cast<size_t>(i)]);
  spit(base + "/ART0.CDX", std::string(4096, 'i'));
}

pid_t startPacker(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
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

// Only the tables and their memo files may be left in the folder (and the
// index file while the run has not reached its deletion).
void expectOnlyTables(const std::string& base, bool indexToo) {
  for (const auto& name : listFolder(base)) {
    const std::string ext = name.substr(name.find('.') + 1);
    EXPECT_TRUE(ext == "DBF" || ext == "FPT" || (indexToo && name == "ART0.CDX")) << "left behind: " << name;
  }
}

TEST(KillPacker, AtRandomInstantsEveryTableStaysWhole) {
  std::vector<TableSpec> specs;
  for (int i = 0; i < kTables; ++i) specs.push_back(articles(i));

  // One whole run first: how long it takes, and that it packs.
  TempDir whole;
  makeDatabase(whole.path(), specs);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(runPacker(whole.path()), 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  for (int i = 0; i < kTables; ++i)
    ASSERT_EQ(readTable(whole.file("BASE/" + tableName(i) + ".DBF"), whole.file("BASE/" + tableName(i) + ".FPT")).rows,
              rowsOf(specs[static_cast<size_t>(i)], true));

  std::mt19937 random(20260517);
  std::uniform_int_distribution<long> instant(0, runTime.count());
  int killedMidway = 0;
  for (int round = 0; round < 40; ++round) {
    TempDir dir;
    makeDatabase(dir.path(), specs);
    const std::string base = dir.file("BASE");
    const long delay = instant(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) + " us");
    const pid_t pid = startPacker(dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killedMidway;

    // Right after the kill: each table old or new, as the engine's next open finds it.
    for (int i = 0; i < kTables; ++i) {
      const std::string name = base + "/" + tableName(i);
      {
        ErrorLog log(Choice::Quit);
        Tables t(hostEnv());
        ASSERT_TRUE(t.use(openRequest(name)));
      }
      const TableContent c = readTable(name + ".DBF", name + ".FPT");
      ASSERT_EQ(c.error, "") << tableName(i);
      const TableSpec& spec = specs[static_cast<size_t>(i)];
      EXPECT_TRUE(c.rows == rowsOf(spec) || c.rows == rowsOf(spec, true)) << tableName(i);
    }
    expectOnlyTables(base, true);

    // The next run finishes the job.
    ASSERT_EQ(runPacker(dir.path()), 0);
    for (int i = 0; i < kTables; ++i) {
      const std::string name = base + "/" + tableName(i);
      EXPECT_EQ(readTable(name + ".DBF", name + ".FPT").rows, rowsOf(specs[static_cast<size_t>(i)], true)) << tableName(i);
    }
    EXPECT_EQ(readTable(base + "/QUERN.DBF", "").rows, rowsOf(catalog(), true));
    expectOnlyTables(base, false);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(killedMidway, 10);  // most kills landed inside the run
}

#else

TEST(KillPacker, AtRandomInstantsEveryTableStaysWhole) { GTEST_SKIP() << "quern-pack is not part of this build"; }

#endif

}  // namespace
}  // namespace quern::testing
