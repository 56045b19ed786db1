// The look that finds a memo file compact already: looked at in parts on
// threads of their own, it answers as one look in record order does, wherever
// the first difference, stop or deleted record lies.
#include "platform/table/rewrite/memo_copier.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/table/open_table.h"
#include "tests/platform/table/table_test_util.h"
#include "tests/support/bytes.h"

namespace quern::test {
namespace {

constexpr int kRecords = 40;  // four parts of ten records when looked at in parts of five

// A compact table: every record's memo one after the other, the last one
// unpadded; records 10..19 refer to no memo, so that a part starts at none.
TableDef compactTable() {
  TableDef def;
  def.version = 0xF5;
  def.blockSize = 32;
  def.padLastMemo = false;
  def.fields = {{"NAME", 'C', 8}, {"NOTES", 'M', 10}};
  for (int i = 0; i < kRecords; ++i) {
    const bool none = i >= 10 && i < 20;
    def.records.push_back({{std::string("r") + std::to_string(i),
                            none ? Cell{std::string()} : Cell{Memo{1, std::string(5 + 7 * (i % 10), 'a' + i % 26)}}}});
  }
  return def;
}

// Where record i's reference lies in the table file.
size_t refAt(const std::string& dbf, int i) { return le16At(dbf, 8) + static_cast<size_t>(i) * le16At(dbf, 10) + 9; }
uint64_t blockOf(const std::string& dbf, int i) { return std::stoul(dbf.substr(refAt(dbf, i), 10)); }

struct Answer {
  table::Found found;
  table::CopyStop::Kind stop;
  table::Nowhere why;
  bool operator==(const Answer& o) const {
    return found == o.found && stop == o.stop && (stop != table::CopyStop::Kind::LeadsNowhere || why == o.why);
  }
};

Answer look(const std::string& dir, bool packing, uint64_t partRecords) {
  std::unique_ptr<table::OpenTable> t;
  table::OpenParams p;
  p.tablePath = dir + "/T.DBF";
  p.memoPath = [&] { return dir + "/T.FPT"; };
  p.planOnly = true;  // nothing written, not even the signature
  const table::Failure f = table::OpenTable::open(hostEnv(), p, &t);
  EXPECT_FALSE(f) << f.status.what();
  if (f) return {};
  const uint32_t bs = t->memoHeader.blockSize;
  // As the packing run's one pass and a compaction alone give them.
  std::vector<table::Layout> layouts =
      packing ? std::vector<table::Layout>{{bs, false}, {bs, true}} : std::vector<table::Layout>{{bs, false}};
  table::Reader records(*t->dbf, t->tableSize);
  table::Reader memos(*t->memo, t->memoSize);
  table::Found found = table::Found::Differs;
  const table::CopyStop stop =
      table::lookBeforeWriting(*t, layouts, layouts.size() - 1, records, memos, packing, &found, partRecords);
  return {found, stop.kind, stop.why};
}

struct Case {
  const char* name;
  std::function<void(std::string& dbf, std::string& fpt)> change;
  Answer packing, alone;  // with the pack's look, and a compaction's alone
};

using table::CopyStop;
using table::Found;
using table::Nowhere;
constexpr Answer kSame{Found::Same, CopyStop::Kind::None, {}};
constexpr Answer kDiffers{Found::Differs, CopyStop::Kind::None, {}};
constexpr Answer kPastTheEnd{Found::Differs, CopyStop::Kind::LeadsNowhere, Nowhere::PastTheEnd};

// A byte in the padding after record i's memo, which holds one.
void dirtyPadding(const std::string& dbf, std::string& fpt, int i) {
  const uint64_t at = blockOf(dbf, i) * 32;
  const uint64_t size = 8 + be32At(fpt, at + 4);
  ASSERT_NE(size % 32, 0u) << "record " << i << "'s memo fills its last block";
  fpt[at + size] = 'x';
}

TEST(LookInParts, AnswersAsTheLookInRecordOrder) {
  const std::vector<Case> cases = {
      {"compact", [](std::string&, std::string&) {}, kSame, kSame},
      {"padding_before_a_part", [](std::string& dbf, std::string& fpt) { dirtyPadding(dbf, fpt, 29); }, kDiffers,
       kDiffers},
      {"padding_inside_a_part", [](std::string& dbf, std::string& fpt) { dirtyPadding(dbf, fpt, 33); }, kDiffers,
       kDiffers},
      // The same block written left-aligned: read alike, written otherwise.
      // Record 29's memo made shorter by two blocks, zeros left in their place:
      // the next part's first memo lies past zeros only, but no longer where the
      // compaction puts it.
      {"zeros_before_a_part",
       [](std::string& dbf, std::string& fpt) {
         const uint64_t at = blockOf(dbf, 29) * 32;
         ASSERT_EQ(be32At(fpt, at + 4), 68u);
         fpt.replace(at + 4, 4, std::string("\0\0\0\5", 4));
         fpt.replace(at + 13, 96 - 13, std::string(96 - 13, '\0'));
       },
       kDiffers, kDiffers},
      {"another_form_in_a_part",
       [](std::string& dbf, std::string&) {
         std::string digits = std::to_string(blockOf(dbf, 25));
         digits.resize(10, ' ');
         dbf.replace(refAt(dbf, 25), 10, digits);
       },
       kDiffers, kDiffers},
      {"swapped_at_a_part_start",
       [](std::string& dbf, std::string&) {
         const std::string a = dbf.substr(refAt(dbf, 20), 10), b = dbf.substr(refAt(dbf, 21), 10);
         dbf.replace(refAt(dbf, 20), 10, b);
         dbf.replace(refAt(dbf, 21), 10, a);
       },
       kDiffers, kDiffers},
      {"nowhere_in_the_last_part",
       [](std::string& dbf, std::string&) { dbf.replace(refAt(dbf, 35), 10, "   9999999"); }, kPastTheEnd, kPastTheEnd},
      // The first difference in record order decides, not the first part to finish.
      {"difference_before_a_stop",
       [](std::string& dbf, std::string& fpt) {
         dirtyPadding(dbf, fpt, 3);
         dbf.replace(refAt(dbf, 35), 10, "   9999999");
       },
       kDiffers, kDiffers},
      {"stop_before_a_difference",
       [](std::string& dbf, std::string& fpt) {
         dbf.replace(refAt(dbf, 22), 10, "   9999999");
         dirtyPadding(dbf, fpt, 36);
       },
       kPastTheEnd, kPastTheEnd},
      {"deleted_in_a_part",
       [](std::string& dbf, std::string&) { dbf[refAt(dbf, 31) - 9] = '*'; },
       {Found::Deleted, CopyStop::Kind::None, {}},
       kSame},
      {"more_after_the_last_memo", [](std::string&, std::string& fpt) { fpt += "zz"; }, kDiffers, kDiffers},
      {"file_cut_in_the_last_part",
       [](std::string& dbf, std::string& fpt) { fpt.resize(blockOf(dbf, 38) * 32 + 4); },
       {Found::Differs, CopyStop::Kind::LeadsNowhere, Nowhere::PastTheEnd},
       {Found::Differs, CopyStop::Kind::LeadsNowhere, Nowhere::PastTheEnd}},
  };
  const TableBytes bytes = build(compactTable());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string dbf = bytes.dbf, fpt = bytes.fpt;
    c.change(dbf, fpt);
    spit(dir.file("T.DBF"), dbf);
    spit(dir.file("T.FPT"), fpt);
    for (bool packing : {true, false}) {
      SCOPED_TRACE(packing ? "packing" : "alone");
      const Answer expected = packing ? c.packing : c.alone;
      const Answer inOrder = look(dir.path(), packing, kRecords);
      EXPECT_EQ(inOrder, expected) << static_cast<int>(inOrder.found) << " " << static_cast<int>(inOrder.stop);
      for (uint64_t part : {5u, 7u, 13u}) {
        const Answer inParts = look(dir.path(), packing, part);
        EXPECT_EQ(inParts, expected) << "parts of " << part << ": " << static_cast<int>(inParts.found) << " "
                                     << static_cast<int>(inParts.stop);
      }
    }
  }
}

}  // namespace
}  // namespace quern::test
