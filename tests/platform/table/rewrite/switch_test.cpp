// The switch stays in the folder the table was opened in: the folder (or one
// above it) renamed away and replaced by a symbolic link to another copy of
// the table, after the open or in the middle of the pass, leads no working
// file, rename or removal there; and a table opened after such a swap is
// the one where the link leads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/platform/table/table_test_util.h"
#include "tests/support/param_name.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

// The same table T in top/db, where it is opened, and in elsewhere/db, where a link may lead.
void copiesUnderTopAndElsewhere(const TempDir& root, const TableBytes& bytes) {
  for (const char* top : {"top", "elsewhere"}) {
    std::filesystem::create_directories(root.file(top) + "/db");
    spit(root.file(top) + "/db/T.DBF", bytes.dbf);
    spit(root.file(top) + "/db/T.FPT", bytes.fpt);
  }
}

struct SwapCase {
  const char* name;
  const char* swapped;  // the path component replaced by a link, below the test's folder
  bool midPass;         // swapped during a compaction's pass; otherwise after the open, before a pack
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class FolderSwappedForALink : public test::WithRuntime, public testing::WithParamInterface<SwapCase> {};

TEST_P(FolderSwappedForALink, NothingOutsideTheOpenedFolderIsWritten) {
  const SwapCase& c = GetParam();
  const TableDef def = memoTable();
  const TableBytes bytes = build(def);
  TempDir root;
  copiesUnderTopAndElsewhere(root, bytes);
  const std::string swapped = root.file(c.swapped);
  const std::string target = root.file(std::string("elsewhere") + (std::string(c.swapped) == "top" ? "" : "/db"));
  auto swap = [&] {
    std::filesystem::rename(swapped, swapped + ".moved");
    std::filesystem::create_directory_symlink(target, swapped);
  };
  ErrorLog log(Choice::Quit);
  {
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(root.file("top/db/T"))));
    if (c.midPass) {
      MemoPackOptions o;
      o.step = 1;
      o.progress = [&, done = false](long) mutable {
        if (!done) swap();
        done = true;
      };
      EXPECT_TRUE(t.memoPack(o));
    } else {
      swap();
      t.pack();
    }
    t.close();
  }
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : toUtf8(errorMessage(log.errors[0])));
  // The other copy, where the link leads, is as it was and has nothing beside it.
  EXPECT_EQ(listFolder(root.file("elsewhere/db")), (std::vector<std::string>{"T.DBF", "T.FPT"}));
  EXPECT_EQ(slurp(root.file("elsewhere/db/T.DBF")), bytes.dbf);
  EXPECT_EQ(slurp(root.file("elsewhere/db/T.FPT")), bytes.fpt);
  // The work was done where the table was opened, now under its new name.
  const std::string real = std::string(c.swapped) == "top" ? root.file("top.moved/db") : root.file("top/db.moved");
  EXPECT_EQ(listFolder(real), (std::vector<std::string>{"T.DBF", "T.FPT"}));
  const TableContent after = readTable(real + "/T.DBF", real + "/T.FPT");
  ASSERT_EQ(after.error, "");
  EXPECT_EQ(after.rows, rowsOf(def, !c.midPass));
  if (c.midPass) {
    EXPECT_LT(slurp(real + "/T.FPT").size(), bytes.fpt.size());  // compacted
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderSwappedForALink,
                         testing::Values(SwapCase{"TheFolderAfterTheOpen", "top/db", false},
                                         SwapCase{"AFolderAboveAfterTheOpen", "top", false},
                                         SwapCase{"TheFolderMidPass", "top/db", true},
                                         SwapCase{"AFolderAboveMidPass", "top", true}),
                         [](const testing::TestParamInfo<SwapCase>& i) { return caseName(i.param.name); });

// A table opened after another of the same folder shares its folder only
// while the name still leads there: once the folder is swapped for a link,
// the next table is the one where the link leads, as for a first open.
class FolderKeptForTheNextTable : public test::WithRuntime {};

TEST_F(FolderKeptForTheNextTable, IsLeftWhenItsNameLeadsElsewhere) {
  const TableDef def = memoTable();
  const TableBytes bytes = build(def);
  TempDir root;
  copiesUnderTopAndElsewhere(root, bytes);
  spit(root.file("top/db/A.DBF"), bytes.dbf);
  spit(root.file("top/db/A.FPT"), bytes.fpt);
  ErrorLog log(Choice::Quit);
  {
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(root.file("top/db/A"))));  // holds the folder
    std::filesystem::rename(root.file("top/db"), root.file("top/db.moved"));
    std::filesystem::create_directory_symlink(root.file("elsewhere/db"), root.file("top/db"));
    ASSERT_TRUE(t.use(openRequest(root.file("top/db/T"))));
    t.pack();
    t.closeAll();
  }
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : toUtf8(errorMessage(log.errors[0])));
  EXPECT_EQ(slurp(root.file("top/db.moved/T.DBF")), bytes.dbf);
  EXPECT_EQ(listFolder(root.file("top/db.moved")), (std::vector<std::string>{"A.DBF", "A.FPT", "T.DBF", "T.FPT"}));
  EXPECT_EQ(listFolder(root.file("elsewhere/db")), (std::vector<std::string>{"T.DBF", "T.FPT"}));
  const TableContent after = readTable(root.file("elsewhere/db/T.DBF"), root.file("elsewhere/db/T.FPT"));
  ASSERT_EQ(after.error, "");
  EXPECT_EQ(after.rows, rowsOf(def, true));
}

}  // namespace
}  // namespace quern::test
