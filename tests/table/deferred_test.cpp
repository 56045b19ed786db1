// Deferred table work: pack() and memoPack() without a progress routine wait
// for the area's next observation and are then done together. The files must
// come out byte for byte as the same calls give when each is observed at once
// (which makes them run one by one), whatever the table holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "table_test_util.h"
#include "tests/support/call_sequence.h"
#include "tests/support/fault_env.h"

namespace quern::testing {
namespace {

uint32_t le16At(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
}
// The raw reference bytes of record `index` (from 0) in memoTable's NOTES field.
size_t notesRef(const std::string& dbf, size_t index) { return le16At(dbf, 8) + index * le16At(dbf, 10) + 13; }

struct TableCase {
  const char* name;
  TableDef def;
  void (*spoil)(std::string& dbf, std::string& fpt);  // may be null
  bool oneByOne;  // compactions fail on the way, or nothing is deleted: the calls are done one by one
};

TableDef bothForms(int width, uint16_t blockSize) {
  TableDef s = memoTable(width, blockSize);
  s.fields.push_back({"BIN", 'M', 4});
  for (size_t i = 0; i < s.records.size(); ++i)
    s.records[i].cells.push_back(i % 2 == 0 ? Cell{Memo{0, std::string("\0\x01\x1A bin", 6) + std::string(i * 70, 'b')}}
                                            : Cell{std::string()});
  return s;
}

TableDef manyRecords() {
  TableDef s = bothForms(10, 64);
  for (int i = 0; i < 3000; ++i)
    s.records.push_back({{std::string("r") + std::to_string(i), Memo{1, std::string(static_cast<size_t>(i % 300), 'm')},
                          std::string("    9"), i % 4 == 0 ? Cell{Memo{2, "obj"}} : Cell{std::string()}},
                         static_cast<uint8_t>(i % 3 == 0 ? '*' : ' ')});
  return s;
}

TableDef narrowReferences() {
  // Two-digit references: a compaction to 16-byte blocks (20 blocks a memo,
  // from block 32) runs out of block numbers with all five memos, not with
  // the four of the live records.
  TableDef s;
  s.version = 0xF5;
  s.blockSize = 512;
  s.fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 2}};
  for (int i = 0; i < 5; ++i)
    s.records.push_back({{std::string("n") + std::to_string(i), Memo{1, std::string(300, 'n')}},
                         static_cast<uint8_t>(i == 2 ? '*' : ' ')});
  return s;
}

TableDef noneDeleted() {
  TableDef s = memoTable();
  for (auto& r : s.records) r.flag = ' ';
  s.endByte = false;
  return s;
}

TableDef allDeleted() {
  TableDef s = memoTable(4, 512);
  for (auto& r : s.records) r.flag = '*';
  return s;
}

std::vector<TableCase> tableCases() {
  return {
      {"ascii_64", memoTable(10, 64), nullptr, false},
      {"binary_512", memoTable(4, 512), nullptr, false},
      {"both_forms_64", bothForms(10, 64), nullptr, false},
      {"both_forms_512_zero_padded", [] { TableDef s = bothForms(10, 512); s.zeroPadded = true; return s; }(), nullptr, false},
      {"many_records_across_buffers", manyRecords(), nullptr, false},
      {"none_deleted_no_end_byte", noneDeleted(), nullptr, true},
      {"all_deleted", allDeleted(), nullptr, false},
      {"stray_bytes_after_the_end", memoTable(), [](std::string& dbf, std::string&) { dbf += "xy"; }, false},
      {"memos_out_of_file_order",
       memoTable(),
       [](std::string& dbf, std::string&) {
         const std::string first = dbf.substr(notesRef(dbf, 0), 10), third = dbf.substr(notesRef(dbf, 2), 10);
         dbf.replace(notesRef(dbf, 0), 10, third);
         dbf.replace(notesRef(dbf, 2), 10, first);
       },
       false},
      {"one_memo_two_records",
       memoTable(),
       [](std::string& dbf, std::string&) { dbf.replace(notesRef(dbf, 4), 10, dbf.substr(notesRef(dbf, 0), 10)); },
       false},
      {"leads_nowhere_in_a_live_record",
       memoTable(),
       [](std::string& dbf, std::string&) { dbf.replace(notesRef(dbf, 2), 10, "    999999"); },
       true},
      {"leads_nowhere_in_a_deleted_record",
       memoTable(),
       [](std::string& dbf, std::string&) { dbf.replace(notesRef(dbf, 3), 10, "    12ab  "); },
       true},
      {"block_numbers_that_do_not_fit", narrowReferences(), nullptr, true},
  };
}

// A pack, or a compaction with a block size (0: none given).
constexpr TableCall P{true, 0};
constexpr TableCall M{false, 0};
constexpr TableCall M16{false, 16};
constexpr TableCall M128{false, 128};
constexpr TableCall M512{false, 512};

using Sequence = std::vector<TableCall>;

const Sequence kSequences[] = {
    {M, P, M}, {M, P},        {P, M},          {M},       {P},           {M512, P, M},
    {M, P, M16}, {M128, P, M}, {M16, M128, P, M, M}, {P, P, M}, {M, P, M, P, M},
};

struct Result {
  std::string dbf, fpt, err;
  std::string answers;  // what each compaction returned, T or F
  std::vector<std::string> folder;
  long steps = 0;
};

Result run(const TableCase& table, const Sequence& calls, bool observeEach) {
  TempDir dir;
  TableBytes b = build(table.def);
  if (table.spoil) table.spoil(b.dbf, b.fpt);
  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), b.fpt);
  Result r;
  ErrorLog log(Choice::Quit);
  FaultEnv env;
  {
    Tables t(env);
    EXPECT_TRUE(t.use(openRequest(dir.file("T"))));
    ::testing::internal::CaptureStderr();
    r.answers = makeCalls(t, calls, observeEach);
    t.close();
    r.err = ::testing::internal::GetCapturedStderr();
  }
  for (size_t at; (at = r.err.find(dir.path())) != std::string::npos;) r.err.replace(at, dir.path().size(), "DIR");
  EXPECT_TRUE(log.errors.empty());
  r.dbf = slurp(dir.file("T.DBF"));
  r.fpt = slurp(dir.file("T.FPT"));
  r.folder = listFolder(dir.path());
  r.steps = env.steps();
  return r;
}

class Deferred : public ::testing::TestWithParam<std::tuple<TableCase, Sequence>> {};

TEST_P(Deferred, GivesTheFilesOfTheCallsOneByOne) {
  const auto& [table, calls] = GetParam();
  const Result together = run(table, calls, false);
  const Result oneByOne = run(table, calls, true);
  EXPECT_EQ(together.dbf, oneByOne.dbf);
  EXPECT_EQ(together.fpt, oneByOne.fpt);
  EXPECT_EQ(together.err, oneByOne.err);
  EXPECT_EQ(together.answers, oneByOne.answers) << "each compaction answers as if it ran at once";
  EXPECT_EQ(together.folder, (std::vector<std::string>{"T.DBF", "T.FPT"}));
  EXPECT_EQ(oneByOne.folder, together.folder);
  // A pack with compactions around it rewrites each file once instead of each time.
  const bool fused = std::any_of(calls.begin(), calls.end(), [](const TableCall& c) { return c.pack; }) &&
                     std::any_of(calls.begin(), calls.end(), [](const TableCall& c) { return !c.pack; });
  if (fused && !table.oneByOne) {
    EXPECT_LT(together.steps, oneByOne.steps);
  }
}

std::vector<std::tuple<TableCase, Sequence>> allCases() {
  std::vector<std::tuple<TableCase, Sequence>> out;
  for (const TableCase& t : tableCases())
    for (const Sequence& s : kSequences) out.emplace_back(t, s);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Tables, Deferred, ::testing::ValuesIn(allCases()), [](const auto& instance) {
  return std::string(std::get<0>(instance.param).name) + "_" + describeCalls(std::get<1>(instance.param), "_");
});

// Observations see every call as done: the record count and position after a
// pack, the memo contents after a compaction, also in another area by alias.
TEST(Deferred, ObservationsSeeTheCallsDone) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  TableDef other = memoTable();
  other.records.resize(1);
  writeTable(dir.path(), "OTHER", other);
  Tables t(hostEnv());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  t.skip(2);
  ASSERT_TRUE(t.memoPack());
  t.pack();
  ASSERT_TRUE(t.memoPack());
  ASSERT_TRUE(t.use(openRequest(dir.file("OTHER"))));  // a new area observes nothing of T
  EXPECT_EQ(slurp(dir.file("T.DBF")).size(), build(memoTable()).dbf.size());
  EXPECT_EQ(t.field("T", "NOTES").text(), "memo one");
  EXPECT_TRUE(t.select("T"));
  EXPECT_EQ(t.recordNumber(), 1);
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_FALSE(t.deleted());
  t.skip();
  EXPECT_EQ(t.field("NOTES").text(), std::string(300, 'x'));
  EXPECT_LT(slurp(dir.file("T.DBF")).size(), build(memoTable()).dbf.size());
  EXPECT_EQ(readTable(dir.file("T.DBF"), dir.file("T.FPT")).rows, rowsOf(memoTable(), true));

  // A compaction with a progress routine first carries out what is due.
  t.pack();
  std::vector<long> seen;
  MemoPackOptions o;
  o.progress = [&](long recno) { seen.push_back(recno); };
  ASSERT_TRUE(t.memoPack(o));
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
}

// Due work of an area is carried out by closeAll and by the destructor too.
TEST(Deferred, CloseAllAndTheEndOfTheAreasCarryTheWorkOut) {
  for (bool destructor : {false, true}) {
    SCOPED_TRACE(destructor ? "destructor" : "closeAll");
    TempDir dir;
    writeTable(dir.path(), "T", memoTable());
    {
      Tables t(hostEnv());
      ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
      t.pack();
      ASSERT_TRUE(t.memoPack());
      t.selectArea(7);
      if (!destructor) t.closeAll();
    }
    const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
    EXPECT_EQ(c.rows, rowsOf(memoTable(), true));
    EXPECT_EQ(slurp(dir.file("T.FPT")).find("deleted's memo"), std::string::npos);
  }
}

}  // namespace
}  // namespace quern::testing
