// The dry run's view of the folder: removals, renames and planned sizes show in
// every answer it gives, while nothing on the host changes, whatever is asked.
#include "platform/host/plan_env.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_dir.h"

namespace quern {
namespace {

std::vector<std::pair<std::string, uint64_t>> listing(Env& env, const std::string& dir) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(env.list(dir, &entries).isOk());
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& e : entries) out.emplace_back(e.name, e.size);
  std::sort(out.begin(), out.end());
  return out;
}

std::string contents(Env& env, const std::string& path) {
  std::unique_ptr<File> f;
  if (!env.open(path, {}, &f).isOk()) return "(none)";
  std::string bytes(64, '\0');
  size_t got = 0;
  EXPECT_TRUE(f->read(0, bytes.data(), bytes.size(), &got).isOk());
  bytes.resize(got);
  return bytes;
}

TEST(PlanEnv, ShowsRemovalsRenamesAndPlannedSizesWhileTheHostStaysAsItWas) {
  test::TempDir dir;
  dir.write("A.DBF", "old table");
  dir.write("A.DBF.qrn-new", "new");
  dir.write("I.CDX", "index");
  const auto host = listing(hostEnv(), dir.path());
  PlanEnv plan(hostEnv());

  EXPECT_TRUE(plan.remove(dir.file("I.CDX")).isOk());
  EXPECT_EQ(plan.remove(dir.file("I.CDX")).code(), Status::Code::NotFound) << "removed once";
  EXPECT_EQ(plan.remove(dir.file("NONE")).code(), Status::Code::NotFound);
  // A rename over a name shows the moved file under it, in a spelling of the folder of one's own.
  EXPECT_TRUE(plan.rename(dir.file("A.DBF.qrn-new"), dir.path() + "/./A.DBF").isOk());
  EXPECT_EQ(contents(plan, dir.path() + "//A.DBF"), "new");
  EXPECT_EQ(contents(plan, dir.file("A.DBF.qrn-new")), "(none)");
  EXPECT_EQ(listing(plan, dir.path() + "/"), (std::vector<std::pair<std::string, uint64_t>>{{"A.DBF", 3}}));

  std::unique_ptr<File> f;
  ASSERT_TRUE(plan.open(dir.file("A.DBF"), {}, &f).isOk());
  plan.planSize(f->id(), 1234);
  DirEntry e;
  ASSERT_TRUE(plan.stat(dir.file("A.DBF"), &e).isOk());
  EXPECT_EQ(e.size, 1234u);
  EXPECT_EQ(e.name, "A.DBF");
  EXPECT_EQ(listing(plan, dir.path()), (std::vector<std::pair<std::string, uint64_t>>{{"A.DBF", 1234}}));

  EXPECT_EQ(listing(hostEnv(), dir.path()), host);
  EXPECT_EQ(dir.read("A.DBF"), "old table");
  EXPECT_EQ(dir.read("A.DBF.qrn-new"), "new");
}

TEST(PlanEnv, NothingIsCreatedOrWrittenThroughIt) {
  test::TempDir dir;
  dir.write("A.DBF", "table");
  PlanEnv plan(hostEnv());
  std::unique_ptr<File> f;
  // Opened for writing as a real run opens it; every change is refused.
  ASSERT_TRUE(plan.open(dir.file("A.DBF"), {.write = true}, &f).isOk());
  EXPECT_FALSE(f->write(0, "X", 1).isOk());
  EXPECT_FALSE(f->truncate(0).isOk());
  EXPECT_FALSE(f->sync().isOk());
  for (OpenMode mode : {OpenMode{.write = true, .create = true}, OpenMode{.write = true, .truncate = true},
                        OpenMode{.write = true, .create = true, .exclusive = true}}) {
    std::unique_ptr<File> made;
    EXPECT_FALSE(plan.open(dir.file(mode.truncate ? "A.DBF" : "NEW.DBF"), mode, &made).isOk());
  }
  EXPECT_TRUE(plan.syncDir(dir.path()).isOk());
  EXPECT_TRUE(plan.couldCreate(dir.file("NEW.DBF")).isOk());
  EXPECT_EQ(plan.couldCreate(dir.file("NO/NEW.DBF")).code(), Status::Code::NotFound);
  EXPECT_EQ(dir.read("A.DBF"), "table");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(hostEnv().list(dir.path(), &entries).isOk());
  EXPECT_EQ(entries.size(), 1u);
}

}  // namespace
}  // namespace quern
