// Tables written by other programs: after the packing run's work they read
// back, through an independent reader (dbfread), as the live records they held,
// every memo equal to before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/runtime/runtime.h"
#include "real_fixtures.h"
#include "table_test_util.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

// Each fixture is copied into a temporary folder and dumped to text by a Python reader, then
// opened by the engine, packed and dumped again, and the two texts must match. The first dump is
// the expected result, so it has to be taken before the engine touches the copy. The original
// fixtures are only read.
const char* const kPython = "/usr/bin/python3";

std::string fixturesDir() { return QUERN_FIXTURES; }

bool dbfreadAvailable() {
  // The import is really tried, since the interpreter can be there without the module.
  return ::access(kPython, X_OK) == 0 &&
         std::system((std::string(kPython) + " -c 'import dbfread' >/dev/null 2>&1").c_str()) == 0;
}

// dbfread's view of the live records, one JSON line per record.
std::string dump(const std::string& dbf) {
  const std::string cmd = std::string(kPython) + " " + QUERN_TABLE_TEST_DATA + "/dbf_dump.py '" + dbf + "' 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return "popen failed";
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  // The raw wait status is printed, so on Linux an exit code of 1 reads "exit 256".
  if (rc != 0) out += "\nexit " + std::to_string(rc);
  return out;
}

class RealTables : public test::WithRuntime, public testing::WithParamInterface<RealFixture> {};

TEST_P(RealTables, PackAndMemoCompactionKeepEveryLiveRecordAndMemo) {
  if (!dbfreadAvailable()) GTEST_SKIP() << "python3-dbfread is not installed";
  const RealFixture& f = GetParam();
  TempDir dir;
  std::filesystem::copy_file(fixturesDir() + "/" + f.dbf, dir.file(f.dbf));
  if (f.fpt) std::filesystem::copy_file(fixturesDir() + "/" + f.fpt, dir.file(f.fpt));
  const std::string before = dump(dir.file(f.dbf));
  // With 10 records of which 3 are deleted, 7 lines must come out. This keeps two equally failed
  // dumps from passing as equal below.
  ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), f.records - f.deleted) << before.substr(0, 2000);
  const uint64_t fptBefore = f.fpt ? slurp(dir.file(f.fpt)).size() : 0;

  ErrorLog log(Choice::Quit);
  {
    // The inner scope destroys the engine's tables before the files are read again.
    Tables t(hostEnv(), settings());
    // Cuts the last four characters, so "A.DBF" is opened as "A"; fixture names need a
    // three-letter extension.
    const std::string stem = std::string(f.dbf).substr(0, std::string(f.dbf).size() - 4);
    ASSERT_TRUE(t.use(openRequest(dir.file(stem))));
    EXPECT_EQ(t.memoPack(MemoPackOptions{}), f.fpt != nullptr);
    t.pack();
    EXPECT_EQ(t.recordCount(), static_cast<long>(f.records - f.deleted));
    EXPECT_EQ(t.memoPack(), f.fpt != nullptr);
  }
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(dump(dir.file(f.dbf)), before);
  if (f.fpt) {
    const TableContent c = readTable(dir.file(f.dbf), dir.file(f.fpt));
    EXPECT_TRUE(c.signature);
    // Equal size is allowed, as a memo file may have nothing to give back.
    EXPECT_LE(slurp(dir.file(f.fpt)).size(), fptBefore);
    std::vector<std::string> files = {f.dbf, f.fpt};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(listFolder(dir.path()), files);
  } else {
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{f.dbf}));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealTables, ::testing::ValuesIn(kRealFixtures), realFixtureName);

}  // namespace
}  // namespace quern::test
