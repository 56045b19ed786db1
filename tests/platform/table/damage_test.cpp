// Damaged tables and memo files are refused before anything is written or
// trusted: a clear error through the default error handling, files untouched.
#include <gtest/gtest.h>

#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "platform/table/reader.h"
#include "table_test_util.h"
#include "tests/support/bytes.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

// Builds a well-formed table and memo pair in memory, spoils it in one way per case, and checks
// how opening it is refused. writeDamaged returns the spoiled bytes it wrote, and both
// parameterised tests compare the files with them afterwards, once after going through Tables and
// once through TableReader. The plain tests further down cover a table with odd but acceptable
// bytes, which must open and pack, and a stored table of an older layout, which must be refused.
// Each case works in a TempDir of its own, so no case sees files of another.
struct DamageCase {
  const char* name;
  // Edits the built bytes in place before they reach the disk; a case that spoils one file leaves
  // the other argument unnamed.
  void (*spoil)(std::string& dbf, std::string& fpt);
  const char* file;   // the file the error names
  const char* words;  // UTF-8 words of the description
};
// GoogleTest finds this by argument-dependent lookup and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// memoTable(10): version 0xF5, fields NAME C12, NOTES M10, QTY N5: header 129, record 28, 5 records.
const DamageCase kDamage[] = {
    {"version_02", [](std::string& d, std::string&) { d[0] = 0x02; }, "T.DBF", "Неизвестный формат"},
    {"version_04", [](std::string& d, std::string&) { d[0] = 0x04; }, "T.DBF", "Неизвестный формат"},
    {"shorter_than_header", [](std::string& d, std::string&) { d.resize(20); }, "T.DBF", "короче заголовка"},
    {"empty_file", [](std::string& d, std::string&) { d.clear(); }, "T.DBF", "короче заголовка"},
    {"header_length_small", [](std::string& d, std::string&) { putLE16(d, 8, 64); }, "T.DBF", "нет конца описания"},
    {"header_length_tiny", [](std::string& d, std::string&) { putLE16(d, 8, 16); }, "T.DBF", "длина заголовка"},
    {"header_length_past_end", [](std::string& d, std::string&) { putLE16(d, 8, 60000); }, "T.DBF", "длина заголовка"},
    {"record_length_wrong", [](std::string& d, std::string&) { putLE16(d, 10, 29); }, "T.DBF", "длина записи"},
    {"field_length_wrong", [](std::string& d, std::string&) { d[32 + 16] = 13; }, "T.DBF", "длина записи"},
    {"no_terminator", [](std::string& d, std::string&) { d[128] = 'X'; }, "T.DBF", "нет конца описания"},
    {"count_past_end", [](std::string& d, std::string&) { putLE32(d, 4, 6); }, "T.DBF", "короче числа записей"},
    {"huge_count", [](std::string& d, std::string&) { putLE32(d, 4, 0xFFFFFFFF); }, "T.DBF", "короче числа записей"},
    {"last_record_cut", [](std::string& d, std::string&) { d.resize(d.size() - 5); }, "T.DBF", "короче числа записей"},
    {"records_after_count", [](std::string& d, std::string&) { putLE32(d, 4, 4); }, "T.DBF", "записи после"},
    {"records_after_count_zero", [](std::string& d, std::string&) { putLE32(d, 4, 0); }, "T.DBF", "записи после"},
    {"memo_short", [](std::string&, std::string& m) { m.resize(500); }, "T.FPT", "короче заголовка"},
    {"memo_empty", [](std::string&, std::string& m) { m.clear(); }, "T.FPT", "короче заголовка"},
    {"memo_block_size_zero", [](std::string&, std::string& m) { m[6] = m[7] = 0; }, "T.FPT", "размер блока 0"},
};

class Damaged : public test::WithRuntime, public testing::WithParamInterface<DamageCase> {};

// memoTable() spoiled as the case says, written to T.DBF and T.FPT in `dir`.
TableBytes writeDamaged(const TempDir& dir, const DamageCase& k) {
  TableBytes b = build(memoTable());
  k.spoil(b.dbf, b.fpt);
  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), b.fpt);
  // These are the bytes after spoiling, so a later comparison shows a change made by the open, not
  // the damage itself.
  return b;
}

TEST_P(Damaged, IsRefusedThroughErrorHandlingAndLeftByteForByte) {
  const DamageCase& k = GetParam();
  TempDir dir;
  const TableBytes b = writeDamaged(dir, k);
  {
    ErrorLog log(Choice::Default);
    Tables t(hostEnv(), settings());
    EXPECT_FALSE(t.use(openRequest(dir.file("T"))));
    EXPECT_FALSE(t.isOpen());
    // ASSERT rather than EXPECT, because errors[0] is read next and must exist. Exactly one error
    // also means the refusal is not reported twice.
    ASSERT_EQ(log.errors.size(), 1u);
    const Error& e = log.errors[0];
    EXPECT_EQ(e.subsystem, "DBFQRN");
    EXPECT_EQ(e.subcode, subcode::kCorruption);
    EXPECT_FALSE(e.canRetry);
    EXPECT_TRUE(e.canDefault);
    // The description is converted first because the expected words are UTF-8 literals.
    EXPECT_NE(toUtf8(e.description).find(k.words), std::string::npos) << toUtf8(e.description);
    EXPECT_NE(toUtf8(e.operation).find(dir.file(k.file)), std::string::npos) << toUtf8(e.operation);
    // The refused open left the area empty, so both calls must do nothing; the byte comparison at
    // the end would show it if they wrote.
    t.pack();
    EXPECT_FALSE(t.memoPack());
  }
  {
    // Without anyone to ask, the run ends with the message on the error output.
    ErrorLog log(Choice::Quit);
    Tables t(hostEnv(), settings());
    ::testing::internal::CaptureStderr();
    // EXPECT_THROW catches ProgramExit here, so the captured error output can still be fetched on
    // the next line.
    EXPECT_THROW(t.use(openRequest(dir.file("T"))), ProgramExit);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DBFQRN/1012"), std::string::npos) << err;
    EXPECT_NE(err.find(k.file), std::string::npos) << err;
  }
  // Compared only after both Tables objects are gone, so writes made by their destructors would be
  // noticed too.
  EXPECT_EQ(slurp(dir.file("T.DBF")), b.dbf);
  EXPECT_EQ(slurp(dir.file("T.FPT")), b.fpt);
  // The listing catches a temporary or backup file left behind, which the two byte comparisons
  // would miss.
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

// The reader refuses the same inputs with the same description, and touches nothing.
TEST_P(Damaged, IsRefusedByTheReaderWithTheEnginesDescription) {
  const DamageCase& k = GetParam();
  TempDir dir;
  const TableBytes b = writeDamaged(dir, k);
  std::unique_ptr<table::TableReader> r;
  const table::Failure f = table::TableReader::openNamed(hostEnv(), dir.file("T"), &r);
  EXPECT_EQ(f.kind, table::Failure::Kind::Damaged);
  EXPECT_FALSE(r);
  EXPECT_NE(toUtf8(f.description).find(k.words), std::string::npos) << toUtf8(f.description);
  // The reader gives the path itself, so it is compared whole, while the engine's operation text
  // is only searched for it.
  EXPECT_EQ(f.file, dir.file(k.file));
  EXPECT_EQ(slurp(dir.file("T.DBF")), b.dbf);
  EXPECT_EQ(slurp(dir.file("T.FPT")), b.fpt);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, Damaged, ::testing::ValuesIn(kDamage),
                         [](const auto& instance) { return std::string(instance.param.name); });

// What real writers produce and every reader tolerates opens and packs.
TEST(Damaged, ToleratedOddities) {
  // A plain TEST does not use the Damaged fixture, so it needs a Runtime of its own.
  Runtime runtime;
  struct Case {
    const char* name;
    void (*change)(std::string& dbf);
  };
  const Case cases[] = {
      {"terminator_0A", [](std::string& d) { d[128] = 0x0A; }},
      {"stray_nul_after_terminator",
       [](std::string& d) {
         d.insert(129, 1, '\0');
         // The terminator is at offset 128, so the extra byte goes in at 129 and the header length
         // grows from 129 to 130. Without this the records would seem to start one byte early.
         putLE16(d, 8, le16At(d, 8) + 1);
       }},
      {"stray_bytes_after_end_byte", [](std::string& d) { d += "xyz"; }},
      {"no_end_byte_and_stray_bytes", [](std::string& d) { d.back() = 'q'; }},
      {"year_mod_100", [](std::string& d) { d[1] = 26; }},
      {"older_writer_offsets_are_junk", [](std::string& d) { putLE32(d, 32 + 12, 0x0BADF00D); }},
      {"offsets_that_disagree_in_version_0x30", [](std::string& d) { putLE32(d, 64 + 12, 200); }},
      {"offsets_counted_after_the_deletion_flag",
       [](std::string& d) {
         // As another writer of version 0x30 tables stores them: 0, then the running sum of lengths.
         uint32_t at = 0;
         // Descriptors are 32 bytes each and end at the 0x0D at offset 128. With lengths 12, 10
         // and 5 the fields get offsets 0, 12 and 22, one less than their places in a record whose
         // first byte is the deletion flag.
         for (size_t desc = 32; d[desc] != 0x0D; desc += 32) {
           putLE32(d, desc + 12, at);
           // char may be signed, so without the cast a length above 127 would be subtracted.
           at += static_cast<uint8_t>(d[desc + 16]);
         }
       }},
      {"c_field_decimals_are_junk", [](std::string& d) { d[32 + 17] = 3; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    const TableDef s = memoTable();
    TableBytes b = build(s);
    k.change(b.dbf);
    spit(dir.file("T.DBF"), b.dbf);
    spit(dir.file("T.FPT"), b.fpt);
    ErrorLog log;
    Tables t(hostEnv(), settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    EXPECT_EQ(t.field("NOTES").text(), "memo one");
    ASSERT_TRUE(t.memoPack());
    t.pack();
    // pack() may still be waiting at this point; closing carries it out, so the files must not be
    // read back earlier.
    t.close();
    // Checked after the close so that errors from the deferred work count as well.
    EXPECT_TRUE(log.errors.empty());
    const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.rows, rowsOf(s, true));
  }
}

TEST(Damaged, RealOlderLayoutIsRefusedAndLeftAlone) {
  Runtime runtime;
  const std::string fixture = std::string(QUERN_FIXTURES) + "/dbase_02.dbf";
  const std::string original = slurp(fixture);
  // An empty string would be refused as a damaged table too, so without this check the test could
  // pass without having tried the real layout.
  ASSERT_FALSE(original.empty());
  TempDir dir;
  // Works on a copy, so a faulty write cannot alter the stored fixture.
  spit(dir.file("dbase_02.dbf"), original);
  ErrorLog log;
  Tables t(hostEnv(), settings());
  // The name is given in capitals while the file is in lower case, so the refusal also depends on
  // the lookup ignoring case.
  EXPECT_FALSE(t.use(openRequest(dir.file("DBASE_02"))));
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0].subcode, subcode::kCorruption);
  EXPECT_EQ(slurp(dir.file("dbase_02.dbf")), original);
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"dbase_02.dbf"}));
}

}  // namespace
}  // namespace quern::test
