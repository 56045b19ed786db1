/*
 * Checks how DOS-style names, with drive letters, backslashes and capitals in any mix, are turned
 * into the spelling a host folder really has, and how a folder is listed by a DOS mask. Tests that
 * need files build them in a temporary folder, pass a DOS name in and compare what comes back with
 * what was put on disk. hostPath() and matchesMask() are tried on their own first; DosFiles is
 * then asked for listings and for existence with names of the same kind.
 */
#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/dosname.h"
#include "tests/support/temp_dir.h"

namespace quern {
namespace {

TEST(DosNames, MapOntoTheHostWithoutRegardToCase) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("Base/Sub"));
  dir.write("Base/articles.DBF", "t");
  dir.write("Base/Sub/x.fpt", "m");
  const std::string root = dir.path();
  Env& env = hostEnv();

  // Each part of the path is matched on its own: BASE finds Base, and ARTICLES.dbf is then looked
  // for inside it.
  EXPECT_EQ(hostPath(env, root + "\\BASE\\ARTICLES.dbf"), root + "/Base/articles.DBF");
  EXPECT_EQ(hostPath(env, root + "/base/sub/X.FPT"), root + "/Base/Sub/x.fpt");
  EXPECT_EQ(hostPath(env, root + "\\BASE\\NEW.DBF"), root + "/Base/NEW.DBF") << "a missing name is kept as written";
  EXPECT_EQ(hostPath(env, "C:\\"), "/");
  EXPECT_EQ(hostPath(env, "C:"), "/");
  EXPECT_EQ(hostPath(env, "d:" + root + "\\base"), root + "/Base") << "any drive names the root";
}

// The two names are case-blind matches of each other, so a look-up that took whichever came first
// in the folder would pass one expectation and fail the other.
TEST(DosNames, ExactSpellingWinsOverACaseTwin) {
  test::TempDir dir;
  dir.write("calls.fpt", "lower");
  dir.write("CALLS.FPT", "upper");
  EXPECT_EQ(hostPath(hostEnv(), dir.path() + "\\CALLS.FPT"), dir.path() + "/CALLS.FPT");
  EXPECT_EQ(hostPath(hostEnv(), dir.path() + "\\calls.fpt"), dir.path() + "/calls.fpt");
}

TEST(DosNames, TellWhetherTheWholeNameIsThere) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("Base"));
  dir.write("Base/articles.DBF", "table");
  const std::string root = dir.path();
  struct Case {
    std::string name, path;
    bool there;
    uint64_t size;
  };
  // After the first missing part the rest is kept as written, as under GONE. A trailing `..` is
  // kept too and reported as not there, though the host could resolve it.
  const Case cases[] = {
      {root + "\\Base\\articles.DBF", root + "/Base/articles.DBF", true, 5},
      {root + "\\BASE\\ARTICLES.dbf", root + "/Base/articles.DBF", true, 5},
      {root + "\\BASE", root + "/Base", true, 0},
      {root + "\\BASE\\NEW.DBF", root + "/Base/NEW.DBF", false, 0},
      {root + "\\GONE\\ARTICLES.DBF", root + "/GONE/ARTICLES.DBF", false, 0},
      {root + "\\BASE\\..", root + "/Base/..", false, 0},
  };
  for (const Case& c : cases) {
    DirEntry e;
    // Starts as the opposite of the expected answer, so a call that never sets the flag fails the
    // test.
    bool there = !c.there;
    EXPECT_EQ(hostPath(hostEnv(), c.name, &e, &there), c.path) << c.name;
    EXPECT_EQ(there, c.there) << c.name;
    // The entry is read only for a name that was found; size 0 in the table marks rows whose size
    // is not compared, such as the folder.
    if (there && c.size > 0) {
      EXPECT_EQ(e.size, c.size) << c.name;
    }
  }
}

// A mask has to cover the whole name, so `*.cdx` refuses INDEX.CDX.BAK. `*.*` takes a name without
// a dot, and `?` stands for one character: A1 fits `A?`, AB1 does not.
TEST(DosNames, WildcardMasks) {
  EXPECT_TRUE(matchesMask("INDEX.CDX", "*.cdx"));
  EXPECT_TRUE(matchesMask("index.cdx", "*.CDX"));
  EXPECT_FALSE(matchesMask("INDEX.CDX.BAK", "*.cdx"));
  EXPECT_FALSE(matchesMask("TABLE.DBF", "*.cdx"));
  EXPECT_TRUE(matchesMask("NOEXT", "*.*"));
  EXPECT_TRUE(matchesMask("A1.TXT", "A?.TXT"));
  EXPECT_FALSE(matchesMask("AB1.TXT", "A?.TXT"));
}

TEST(Directory, ListsOrdinaryFilesOnly) {
  test::TempDir dir;
  dir.write("A.CDX", "12345");
  dir.write("b.cdx", "1");
  dir.write(".hidden.cdx", "1");
  dir.write("T.DBF", "1");
  dir.write("new\nline.cdx", "1");  // no DOS name can open these
  dir.write("star*.cdx", "1");
  std::filesystem::create_directory(dir.file("folder.cdx"));
  DosFiles fs(hostEnv());
  auto entries = fs.directory(dir.path() + "\\*.cdx");
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + ":" + std::to_string(e.size));
  // A folder gives its entries in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.CDX:5", "b.cdx:1"}));
  EXPECT_TRUE(fs.directory(dir.path() + "\\missing\\*.cdx").empty());
  EXPECT_FALSE(fs.exists(dir.path() + "\\.hidden.cdx")) << "dot-files count as hidden";
  EXPECT_FALSE(fs.exists(dir.path() + "\\folder.cdx"));
  EXPECT_TRUE(fs.exists(dir.path() + "\\t.dbf"));
}

TEST(Directory, ALongMaskIsNeverCut) {
  // Cut at 64 characters, this mask would list every file of the folder.
  test::TempDir dir;
  // Seventy characters in the folder's name alone put `*.cdx` beyond the 64th, however short the
  // temporary path is.
  std::string deep = dir.path() + "/" + std::string(70, 'd');
  std::filesystem::create_directory(deep);
  std::ofstream(deep + "/TABLE.DBF") << "data";
  std::ofstream(deep + "/I.CDX") << "idx";
  DosFiles fs(hostEnv());
  auto entries = fs.directory(deep + "\\*.cdx");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "I.CDX");
}

}  // namespace
}  // namespace quern
