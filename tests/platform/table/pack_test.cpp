// Pack: deleted records go, the rest keep their order, the memo file stays.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/runtime/runtime.h"
#include "table_test_util.h"
#include "tests/support/bytes.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

// Checks the last-update date in header bytes 1 to 3 against the local calendar day, not UTC.
// tm_mon counts from 0, so March (2) is expected as 3; tm_year already counts from 1900 and is
// compared as it is.
void expectTodayIn(const std::string& dbf) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(static_cast<uint8_t>(dbf[1]), local.tm_year);  // year - 1900, e.g. 126 for 2026
  EXPECT_EQ(static_cast<uint8_t>(dbf[2]), local.tm_mon + 1);
  EXPECT_EQ(static_cast<uint8_t>(dbf[3]), local.tm_mday);
}

// Adds no state of its own: each test makes its own folder and table, so no test depends on what
// another left.
class Pack : public test::WithRuntime {};

TEST_F(Pack, RemovesDeletedRecordsKeepsOrderAndLeavesTheMemoFile) {
  TempDir dir;
  TableDef s = memoTable();
  s.signature = true;
  s.records.push_back({{std::string("odd flag"), std::string(), std::string("    6")}, 0x00});  // live: not '*'
  s.records.push_back({{std::string("last"), std::string(), std::string("    7")}, '*'});
  writeTable(dir.path(), "T", s);
  // Taken before the open, since pack rewrites the table in place of these bytes.
  const std::string oldDbf = slurp(dir.file("T.DBF"));
  const std::string oldFpt = slurp(dir.file("T.FPT"));

  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  // Moves off the first record, so that record number 1 after the pack shows that pack itself went
  // back to the top.
  t.skip(3);
  t.pack();
  EXPECT_EQ(t.recordCount(), 4);
  EXPECT_EQ(t.recordNumber(), 1);
  EXPECT_EQ(t.field("NAME").text(), "first       ");
  EXPECT_EQ(t.field("NOTES").text(), "memo one");
  t.skip(2);
  EXPECT_EQ(t.field("NOTES").text(), "");
  t.close();

  const std::string dbf = slurp(dir.file("T.DBF"));
  const uint32_t hl = le16At(dbf, 8), rl = le16At(dbf, 10);
  EXPECT_EQ(le32At(dbf, 4), 4u);
  // Header, four kept records of the seven written, and one end byte.
  EXPECT_EQ(dbf.size(), hl + 4 * rl + 1);
  EXPECT_LT(dbf.size(), oldDbf.size());
  EXPECT_EQ(dbf.back(), '\x1A');
  // Starts at byte 8 because the date (bytes 1 to 3) and the record count (bytes 4 to 7) may
  // change in a pack.
  EXPECT_EQ(dbf.substr(4 + 4, hl - 8), oldDbf.substr(8, hl - 8));  // descriptors and the rest as they were
  expectTodayIn(dbf);
  EXPECT_EQ(slurp(dir.file("T.FPT")), oldFpt);
  const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.rows, rowsOf(s, true));
  // No working file may be left beside the pair.
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

// A table with nothing deleted is only stamped and given its end byte.
TEST_F(Pack, WithoutDeletedRecordsTheRecordsStayAndTheEndIsTidied) {
  struct Case {
    const char* name;
    bool endByte;
    std::string tail;  // stray bytes after the records
  };
  for (const Case& k : {Case{"no end byte", false, ""}, Case{"end byte", true, ""}, Case{"stray bytes", true, "ab"}}) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    TableDef s = memoTable();
    for (auto& r : s.records) r.flag = ' ';
    s.endByte = k.endByte;
    TableBytes b = build(s);
    // The tail goes after the end byte, so in the last case the pack has to cut the file back by
    // two bytes.
    b.dbf += k.tail;
    spit(dir.file("T.DBF"), b.dbf);
    spit(dir.file("T.FPT"), b.fpt);
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    t.pack();
    t.close();
    const std::string dbf = slurp(dir.file("T.DBF"));
    // All five records stay, so the end byte belongs right after the fifth.
    const size_t end = le16At(dbf, 8) + 5 * le16At(dbf, 10);
    ASSERT_EQ(dbf.size(), end + 1);
    EXPECT_EQ(dbf.back(), '\x1A');
    // Unlike the test above, the record count is compared too, as nothing was removed.
    EXPECT_EQ(dbf.substr(4, end - 4), b.dbf.substr(4, end - 4));
    expectTodayIn(dbf);
  }
}

TEST_F(Pack, DoesNothingForSharedOrReadOnlyOpens) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  // One snapshot serves both opens; the final comparison covers the header date as well, so even a
  // stamp would fail it.
  const std::string before = slurp(dir.file("T.DBF"));
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"), true)));
  t.pack();
  EXPECT_FALSE(t.memoPack());
  EXPECT_EQ(t.recordCount(), 5);
  t.close();
  OpenRequest ro = openRequest(dir.file("T"));
  ro.readOnly = true;
  ASSERT_TRUE(t.use(ro));
  t.pack();
  EXPECT_FALSE(t.memoPack());
  t.close();
  EXPECT_EQ(slurp(dir.file("T.DBF")), before);
}

// Many records cross the stream buffer's boundaries; wide C fields use the high length byte.
TEST_F(Pack, LargeTableAcrossBufferBoundaries) {
  TempDir dir;
  TableDef s;
  s.version = 0x03;
  s.fields = {{"ID", 'N', 7}, {"TEXT", 'C', 300}};
  for (int i = 0; i < 20000; ++i) {
    std::string id = std::to_string(i);
    // Every third record goes, and so do the last ten (19990 to 19999), which leaves pairs of kept
    // records between gaps and a deleted run at the end. That is 6673 deleted and 13327 kept, at
    // 308 bytes a record: the flag, 7 and 300.
    s.records.push_back({{std::string(7 - id.size(), ' ') + id, "row " + id},
                         static_cast<uint8_t>(i % 3 == 1 || i > 19990 ? '*' : ' ')});
  }
  writeTable(dir.path(), "BIG", s);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("BIG"))));
  std::vector<double> fractions;
  // Set after the open, so the checks apply to what is reported from the pack onwards.
  t.setProgressObserver([&](const std::string& file, const char* what, double f) {
    EXPECT_EQ(std::string(what), "pack");
    EXPECT_NE(file.find("BIG.DBF"), std::string::npos);
    fractions.push_back(f);
  });
  t.pack();
  t.close();
  const TableContent c = readTable(dir.file("BIG.DBF"), "");
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.rows, rowsOf(s, true));
  // Must stop the test here, as back() on an empty vector is undefined.
  ASSERT_FALSE(fractions.empty());
  // Equal neighbours pass; only a step backwards fails.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(Pack, EveryRecordDeletedLeavesAnEmptyTable) {
  TempDir dir;
  TableDef s = memoTable();
  for (auto& r : s.records) r.flag = '*';
  writeTable(dir.path(), "T", s);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  t.pack();
  EXPECT_EQ(t.recordCount(), 0);
  EXPECT_TRUE(t.eof());
  t.close();
  const std::string dbf = slurp(dir.file("T.DBF"));
  // With no records left, the end byte directly follows the header.
  EXPECT_EQ(dbf.size(), le16At(dbf, 8) + 1u);
  EXPECT_EQ(le32At(dbf, 4), 0u);
}

}  // namespace
}  // namespace quern::test
