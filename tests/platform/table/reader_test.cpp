// The reader: a shared, read-only open that holds nobody up, reading every
// record, field and memo as an independent reader does, and staying inside the
// files when another program changes them under it.
#include "platform/table/reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/runtime/runtime.h"
#include "platform/table/format.h"
#include "real_fixtures.h"
#include "table_test_util.h"
#include "tests/support/bytes.h"

namespace quern::test {
namespace {

using table::MemoRef;
using table::TableReader;

std::unique_ptr<TableReader> openReader(const std::string& dbf, const std::string& fpt) {
  std::unique_ptr<TableReader> r;
  const table::Failure f = TableReader::open(
      hostEnv(), dbf, [&] { return fpt; }, &r);
  EXPECT_FALSE(f) << toUtf8(f.description) << " " << f.status.what();
  return r;
}

// Every record as the reader gives it, in the form of the independent reader.
TableContent readAll(TableReader& r) {
  TableContent c;
  c.count = r.count();
  for (uint64_t n = 1; n <= r.count(); ++n) {
    EXPECT_TRUE(r.load(n)) << n;
    TableContent::Row row;
    row.flag = r.raw()[0];
    for (size_t i = 0; i < r.fields().size(); ++i) {
      if (!dbf::memoType(r.fields()[i].type)) {
        const auto b = r.fieldBytes(i);
        row.cells.emplace_back(std::string(reinterpret_cast<const char*>(b.data()), b.size()));
        continue;
      }
      const MemoRef m = r.memo(i);
      if (m.state == MemoRef::State::None) {
        row.cells.emplace_back(std::string());
        continue;
      }
      EXPECT_EQ(m.state, MemoRef::State::Here) << "record " << n;
      std::string data;
      EXPECT_TRUE(r.memoData(m, 0, static_cast<size_t>(m.length), &data).isOk());
      row.cells.emplace_back(Memo{m.type, data});
    }
    c.rows.push_back(std::move(row));
  }
  return c;
}

class ReaderOnRealTables : public ::testing::TestWithParam<RealFixture> {};

TEST_P(ReaderOnRealTables, EveryRecordAndMemoEqualsTheIndependentReading) {
  const RealFixture& f = GetParam();
  const std::string dbf = std::string(QUERN_FIXTURES) + "/" + f.dbf;
  const std::string fpt = f.fpt ? std::string(QUERN_FIXTURES) + "/" + f.fpt : "";
  const TableContent want = readTable(dbf, fpt);
  ASSERT_TRUE(want.error.empty()) << want.error;
  auto r = openReader(dbf, fpt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->facts().version, f.version);
  EXPECT_EQ(r->facts().codePage, f.codePage);
  EXPECT_EQ(r->facts().count, want.count);
  EXPECT_EQ(r->facts().tableSize, std::filesystem::file_size(dbf));
  EXPECT_EQ(r->facts().hasMemo, f.fpt != nullptr);
  if (f.fpt) {
    EXPECT_EQ(r->facts().blockSize, want.blockSize);
  }
  const TableContent got = readAll(*r);
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (size_t i = 0; i < want.rows.size(); ++i) EXPECT_EQ(got.rows[i], want.rows[i]) << "record " << i + 1;
  const auto deleted = static_cast<uint64_t>(
      std::count_if(want.rows.begin(), want.rows.end(), [](const auto& row) { return row.flag == '*'; }));
  EXPECT_EQ(r->countDeleted(1 << 30), deleted);
  EXPECT_EQ(r->countDeleted(0), want.count == 0 ? std::optional<uint64_t>(0) : std::nullopt);
  EXPECT_FALSE(r->load(want.count + 1));
  EXPECT_FALSE(r->load(0));
  EXPECT_TRUE(r->raw().empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderOnRealTables, ::testing::ValuesIn(kRealFixtures), realFixtureName);

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  putLE32(s, 0, v);
  return s;
}
std::string le64(uint64_t v) { return le32(static_cast<uint32_t>(v)) + le32(static_cast<uint32_t>(v >> 32)); }
std::string doubleBytes(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return le64(bits);
}

TEST(Reader, EveryFieldTypeAndTheHeaderFacts) {
  TempDir dir;
  TableDef d;
  d.version = 0x30;
  d.fields = {{"NAME", 'C', 300}, {"QTY", 'N', 8, 2}, {"RATE", 'F', 10, 3}, {"BORN", 'D', 8},  {"OK", 'L', 1},
              {"NUM", 'I', 4},    {"DBL", 'B', 8, 2}, {"PRICE", 'Y', 8},    {"STAMP", 'T', 8}, {"NOTES", 'M', 4}};
  // 2026-03-05 is Julian day 2461105; 13:45:30.250 is 49,530,250 ms.
  d.records = {{{std::string("Иванов"), std::string("   12.50"), std::string("    -0.125"), std::string("19990305"),
                 std::string("T"), le32(static_cast<uint32_t>(-42)), doubleBytes(3.25), le64(123456789),
                 le32(2461105) + le32(49530250), Memo{1, "заметка"}}},
               {{std::string(""), std::string(""), std::string(""), std::string("        "), std::string("?"), le32(0),
                 doubleBytes(0), le64(0), le32(0) + le32(0), std::string()},
                '*'}};
  for (auto& r : d.records)
    if (auto* s = std::get_if<std::string>(&r.cells[0])) *s = cp(*s);
  if (auto* m = std::get_if<Memo>(&d.records[0].cells[9])) m->data = cp(m->data);
  writeTable(dir.path(), "T", d);
  std::string bytes = slurp(dir.file("T.DBF"));
  bytes[dbf::kOffCodePage] = static_cast<char>(0x65);
  bytes[1] = 126;  // 2026
  bytes[2] = 3;
  bytes[3] = 5;
  spit(dir.file("T.DBF"), bytes);

  auto r = openReader(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_TRUE(r);
  const table::TableFacts& f = r->facts();
  EXPECT_EQ(f.version, 0x30);
  EXPECT_EQ(f.codePage, 0x65);
  EXPECT_EQ(f.count, 2u);
  EXPECT_EQ(f.updateYear, 2026);
  EXPECT_EQ(f.updateMonth, 3);
  EXPECT_EQ(f.updateDay, 5);
  EXPECT_TRUE(f.hasMemo);
  EXPECT_EQ(f.blockSize, 64u);
  ASSERT_EQ(r->fields().size(), 10u);
  EXPECT_EQ(r->fields()[0].length, 300u);

  ASSERT_TRUE(r->load(1));
  EXPECT_FALSE(r->deleted());
  EXPECT_EQ(r->value(0).text(), cp("Иванов") + std::string(300 - 6, ' '));
  EXPECT_DOUBLE_EQ(r->value(1).num(), 12.5);
  EXPECT_DOUBLE_EQ(r->value(2).num(), -0.125);
  EXPECT_EQ(dateToDtos(r->value(3).date()), "19990305");
  EXPECT_TRUE(r->value(4).logical());
  EXPECT_DOUBLE_EQ(r->value(5).num(), -42);
  EXPECT_DOUBLE_EQ(r->value(6).num(), 3.25);
  EXPECT_DOUBLE_EQ(r->value(7).num(), 12345.6789);
  EXPECT_EQ(dateToDtos(r->value(8).date()), "20260305");
  EXPECT_EQ(r->timeOfDayMs(8), 49530250u);
  EXPECT_TRUE(r->value(9).isNil());  // a memo is read through memo()
  const MemoRef m = r->memo(9);
  ASSERT_EQ(m.state, MemoRef::State::Here);
  EXPECT_EQ(m.type, 1u);
  EXPECT_EQ(m.length, 7u);
  std::string part;
  ASSERT_TRUE(r->memoData(m, 2, 3, &part).isOk());
  EXPECT_EQ(part, cp("мет"));
  ASSERT_TRUE(r->memoData(m, 5, 100, &part).isOk());
  EXPECT_EQ(part, cp("ка"));  // never past the memo's end
  ASSERT_TRUE(r->memoData(m, 7, 100, &part).isOk());
  EXPECT_EQ(part, "");

  ASSERT_TRUE(r->load(2));
  EXPECT_TRUE(r->deleted());
  EXPECT_TRUE(r->value(3).date().blank());
  EXPECT_FALSE(r->value(4).logical());
  EXPECT_EQ(r->memo(9).state, MemoRef::State::None);
  EXPECT_FALSE(r->changedOnDisk());
}

// Another program's locks and opens go ahead while the reader has the table
// open: it holds no flock, no lock of the POSIX record kind, no lease.
TEST(Reader, HoldsNoLockAndWritesNothing) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  const std::string dbfBefore = slurp(dir.file("T.DBF")), fptBefore = slurp(dir.file("T.FPT"));
  auto r = openReader(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_TRUE(r);
  for (const char* name : {"T.DBF", "T.FPT"}) {
    const int fd = ::open(dir.file(name).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << name;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), 0) << name;
    ::close(fd);
  }
  readAll(*r);
  r.reset();
  EXPECT_EQ(slurp(dir.file("T.DBF")), dbfBefore);
  EXPECT_EQ(slurp(dir.file("T.FPT")), fptBefore);
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

// A table is read even while the engine holds it open for exclusive use (a
// pack running): the reader goes by the files, not by anyone's lock.
TEST(Reader, ReadsATableOpenForExclusiveUse) {
  Runtime runtime;
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  ErrorLog log;
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  auto r = openReader(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_TRUE(r);
  EXPECT_EQ(readAll(*r).rows, rowsOf(memoTable()));
}

TEST(Reader, ChangedOrShortenedUnderItStaysInsideTheFiles) {
  TempDir dir;
  const TableDef d = memoTable();
  writeTable(dir.path(), "T", d);
  auto r = openReader(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->load(1));
  const MemoRef first = r->memo(1);
  ASSERT_EQ(first.state, MemoRef::State::Here);

  // Shortened in place: the records and memos past the new end are not there.
  const uint64_t recordStart = r->facts().headerLength + 2u * r->facts().recordLength;
  std::filesystem::resize_file(dir.file("T.DBF"), recordStart + 3);
  std::filesystem::resize_file(dir.file("T.FPT"), first.block * 64 + 8 + 2);
  EXPECT_TRUE(r->changedOnDisk());
  EXPECT_TRUE(r->load(2));
  EXPECT_FALSE(r->load(3));
  EXPECT_TRUE(r->raw().empty());
  EXPECT_FALSE(r->load(r->count()));
  std::string data;
  ASSERT_TRUE(r->memoData(first, 0, 1000, &data).isOk());
  EXPECT_EQ(data, "me");

  // Replaced by another file under the name (as a pack replaces it): the
  // reader keeps reading the file it opened and says that the name moved on.
  TempDir other;
  TableDef more = d;
  more.records.push_back(more.records.front());
  writeTable(other.path(), "T", more);
  std::filesystem::rename(other.file("T.DBF"), dir.file("T.DBF"));
  std::filesystem::rename(other.file("T.FPT"), dir.file("T.FPT"));
  EXPECT_TRUE(r->changedOnDisk());
  EXPECT_TRUE(r->load(2));
  auto again = openReader(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->count(), more.records.size());
  EXPECT_EQ(readAll(*again).rows, rowsOf(more));
}

TEST(Reader, RefusesWhatTheEngineRefusesAndAnUnfinishedSwitch) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  std::unique_ptr<TableReader> r;

  // A memo file missing: the open of the memo file fails, as in the work areas.
  std::filesystem::rename(dir.file("T.FPT"), dir.file("T.OLD"));
  table::Failure f = TableReader::open(
      hostEnv(), dir.file("T.DBF"), [&] { return dir.file("T.FPT"); }, &r);
  EXPECT_EQ(f.kind, table::Failure::Kind::OpenMemo);
  std::filesystem::rename(dir.file("T.OLD"), dir.file("T.FPT"));

  // An intent record beside the table: a switch of its files is under way or
  // was cut short; the pair on disk may be mixed, so it is not read.
  spit(dir.file("T.DBF.qrn-intent"), "QRNINT02");
  f = TableReader::open(
      hostEnv(), dir.file("T.DBF"), [&] { return dir.file("T.FPT"); }, &r);
  EXPECT_EQ(f.kind, table::Failure::Kind::Damaged);
  EXPECT_NE(toUtf8(f.description).find("Замена файлов таблицы не закончена"), std::string::npos);
  EXPECT_FALSE(r);
  EXPECT_TRUE(fileExists(dir.file("T.DBF.qrn-intent")));  // a reader repairs nothing

  // A DBT memo table is refused as the engine refuses it.
  TableDef dbt = memoTable();
  dbt.version = 0x83;
  writeTable(dir.path(), "D", dbt);
  f = TableReader::open(
      hostEnv(), dir.file("D.DBF"), [&] { return dir.file("D.FPT"); }, &r);
  EXPECT_EQ(f.kind, table::Failure::Kind::Damaged);
  EXPECT_NE(f.file.find("D.DBT"), std::string::npos);
}

TEST(Reader, FindsTheFilesByTheirDosNameAsTheWorkAreasDo) {
  TempDir dir;
  writeTable(dir.path(), "calls", memoTable());
  std::filesystem::rename(dir.file("calls.FPT"), dir.file("CALLS.fpt"));
  std::unique_ptr<TableReader> r;
  const table::Failure f = TableReader::openNamed(hostEnv(), dir.path() + "/CALLS", &r);
  ASSERT_FALSE(f) << toUtf8(f.description);
  EXPECT_EQ(r->tablePath(), dir.file("calls.DBF"));
  EXPECT_EQ(r->memoPath(), dir.file("CALLS.fpt"));
  EXPECT_EQ(readAll(*r).rows, rowsOf(memoTable()));
}

}  // namespace
}  // namespace quern::test
