// Memo compaction: only referenced memos stay, byte for byte, references
// rewritten in their own form, the header carrying the signature.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "platform/table/rewrite/replace.h"
#include "table_test_util.h"
#include "tests/support/bytes.h"
#include "tests/support/fault_env.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

// The memo field's raw reference bytes of every record.
std::vector<std::string> references(const std::string& dbf, size_t fieldOffset, size_t width) {
  const uint32_t hl = le16At(dbf, 8), rl = le16At(dbf, 10);
  std::vector<std::string> refs;
  for (size_t at = hl; at + rl <= dbf.size(); at += rl) refs.push_back(dbf.substr(at + fieldOffset, width));
  return refs;
}

// The memos a compacted file holds lie one after the other from the first block.
void expectDense(const std::string& fpt, uint32_t bs) {
  uint64_t block = (512 + bs - 1) / bs;
  while (block * bs < fpt.size()) {
    const uint64_t size = 8 + be32At(fpt, block * bs + 4);
    block += (size + bs - 1) / bs;
  }
  EXPECT_EQ(block, be32At(fpt, 0));
  EXPECT_LE(fpt.size(), block * bs);  // the last memo is not padded
  EXPECT_GT(fpt.size(), (block - 1) * bs);
}

struct LayoutCase {
  const char* name;
  int refWidth;  // 10 ASCII or 4 binary
  bool zeroPadded;
  uint16_t blockSize;  // of the old file
  int option;          // 0: none
  uint16_t expectedBlockSize;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class MemoPackLayout : public test::WithRuntime, public testing::WithParamInterface<LayoutCase> {};

TEST_P(MemoPackLayout, CopiesReferencedMemosAndRewritesReferencesInTheirForm) {
  const LayoutCase& k = GetParam();
  TempDir dir;
  TableDef s = memoTable(k.refWidth, k.blockSize);
  s.zeroPadded = k.zeroPadded;
  writeTable(dir.path(), "T", s);
  const std::string oldFpt = slurp(dir.file("T.FPT"));

  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  MemoPackOptions o;
  if (k.option != 0) o.blockSize = k.option;
  ASSERT_TRUE(t.memoPack(o));
  EXPECT_EQ(t.field("NOTES").text(), "memo one");  // the open table reads the new file
  t.close();

  const std::string fpt = slurp(dir.file("T.FPT"));
  const std::string dbf = slurp(dir.file("T.DBF"));
  const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.rows, rowsOf(s));  // every record, deleted ones too, with its memos
  EXPECT_EQ(c.blockSize, k.expectedBlockSize);
  EXPECT_TRUE(c.signature);
  EXPECT_EQ(fpt.substr(16, 496), std::string(496, '\0'));
  expectDense(fpt, k.expectedBlockSize);
  EXPECT_LT(fpt.size(), oldFpt.size() + (k.expectedBlockSize > k.blockSize ? 4096u : 0u));
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));

  const uint32_t first = (512 + k.expectedBlockSize - 1) / k.expectedBlockSize;
  const std::vector<std::string> refs = references(dbf, 13, static_cast<size_t>(k.refWidth));
  if (k.refWidth == 4) {
    EXPECT_EQ(refs[0], std::string("\0\0\0\0", 4).replace(0, 1, 1, static_cast<char>(first)));
    EXPECT_EQ(refs[1], std::string(4, '\0'));
  } else {
    std::string expected = std::to_string(first);
    expected.insert(0, 10 - expected.size(), k.zeroPadded ? '0' : ' ');
    EXPECT_EQ(refs[0], expected);
    EXPECT_EQ(refs[1], std::string(10, ' '));  // "no memo" stays as it was
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MemoPackLayout,
                         ::testing::Values(LayoutCase{"ascii_blank_64", 10, false, 64, 0, 64},
                                           LayoutCase{"ascii_zero_512", 10, true, 512, 0, 512},
                                           LayoutCase{"binary_64", 4, false, 64, 0, 64},
                                           LayoutCase{"binary_512", 4, false, 512, 0, 512},
                                           LayoutCase{"option_32", 10, false, 512, 32, 32},
                                           LayoutCase{"option_1024", 4, false, 64, 1024, 1024},
                                           LayoutCase{"option_16", 10, false, 64, 16, 16},
                                           LayoutCase{"option_not_multiple", 10, false, 64, 100, 64},
                                           LayoutCase{"option_too_small", 4, false, 64, 8, 64},
                                           LayoutCase{"option_too_large", 10, false, 512, 2048, 512}),
                         [](const auto& instance) { return std::string(instance.param.name); });

class MemoPack : public test::WithRuntime {};

TEST_F(MemoPack, BinaryMemoTypesAndLongMemosAreCopiedByteForByte) {
  TempDir dir;
  TableDef s;
  s.version = 0x30;
  s.blockSize = 64;
  s.garbageBetween = true;
  s.padLastMemo = false;
  std::string binary;
  for (int i = 0; i < 2000; ++i) binary += static_cast<char>(i * 7);
  std::string longMemo(3 * 1024 * 1024 + 17, 'L');  // well past 327,680 bytes and the stream buffer
  longMemo[100] = '\0';
  longMemo[longMemo.size() - 1] = '\x1A';
  s.fields = {{"PIC", 'P', 4}, {"OLE", 'G', 4}, {"TEXT", 'M', 4}, {"BLOB", 'W', 4}};
  s.records = {
      {{Memo{0, binary}, Memo{2, "object\0data"}, Memo{1, longMemo}, Memo{0, std::string(70, '\xFF')}}},
      {{std::string(), Memo{2, ""}, Memo{1, "short"}, std::string()}, '*'},
  };
  writeTable(dir.path(), "T", s);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  ASSERT_TRUE(t.memoPack());
  EXPECT_EQ(t.field("TEXT").text(), longMemo);
  t.close();
  const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.rows, rowsOf(s));
}

TEST_F(MemoPack, ProgressIsCalledEveryStepRecords) {
  TempDir dir;
  TableDef s = memoTable();
  for (int i = 0; i < 2; ++i) s.records.push_back(s.records[0]);  // 7 records
  writeTable(dir.path(), "T", s);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  std::vector<long> seen;
  MemoPackOptions o;
  o.progress = [&](long recno) { seen.push_back(recno); };
  o.step = 2;
  ASSERT_TRUE(t.memoPack(o));
  EXPECT_EQ(seen, (std::vector<long>{2, 4, 6}));
  seen.clear();
  o.step = 0;  // no step: every record
  ASSERT_TRUE(t.memoPack(o));
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(MemoPack, ThePackingRunsOrderRemovesTheDeletedRecordsMemos) {
  TempDir dir;
  TableDef s = memoTable();
  s.garbageBetween = false;
  writeTable(dir.path(), "T", s);
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  ASSERT_TRUE(t.memoPack(MemoPackOptions{}));
  t.goTop();  // carries the first compaction out on its own
  const size_t afterFirst = slurp(dir.file("T.FPT")).size();
  t.pack();
  ASSERT_TRUE(t.memoPack());
  t.close();
  const std::string fpt = slurp(dir.file("T.FPT"));
  EXPECT_LT(fpt.size(), afterFirst);  // the deleted record's memo is gone
  EXPECT_EQ(fpt.find("deleted's memo"), std::string::npos);
  const TableContent c = readTable(dir.file("T.DBF"), dir.file("T.FPT"));
  EXPECT_EQ(c.rows, rowsOf(s, true));
}

TEST_F(MemoPack, FailsQuietlyWithoutAMemoFileOrAnEmptyArea) {
  TempDir dir;
  TableDef plain;
  plain.version = 0x03;
  plain.fields = {{"A", 'C', 3}};
  plain.records = {{{std::string("abc")}}};
  writeTable(dir.path(), "PLAIN", plain);
  Tables t(hostEnv(), settings());
  EXPECT_FALSE(t.memoPack());
  ASSERT_TRUE(t.use(openRequest(dir.file("PLAIN"))));
  EXPECT_FALSE(t.memoPack());
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"PLAIN.DBF"}));
}

// Two compactions in one folder share the name "$$$$$$$$.FPT": its owner holds its lock.
TEST_F(MemoPack, SharedTemporaryNameOwnedElsewhereIsLeftAlone) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  const std::string dbf = slurp(dir.file("T.DBF")), fpt = slurp(dir.file("T.FPT"));
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  const std::string fptSigned = slurp(dir.file("T.FPT"));
  {
    std::unique_ptr<File> owner;
    OpenMode m;
    m.write = m.create = true;
    ASSERT_TRUE(hostEnv().open(dir.file("$$$$$$$$.FPT"), m, &owner).isOk());
    ASSERT_TRUE(owner->lock().isOk());
    // Another compaction's file, with the engine's work marker.
    std::string marked(24, '\0');
    marked.replace(16, 8, std::string("QrnWork\0", 8));
    ASSERT_TRUE(owner->write(0, marked.data(), marked.size()).isOk());
    MemoPackOptions now;
    now.progress = [](long) {};
    EXPECT_FALSE(t.memoPack(now));
    EXPECT_TRUE(t.memoPack());  // deferred: carried out, quietly without effect, at the next observation
    t.goTop();
    EXPECT_EQ(slurp(dir.file("$$$$$$$$.FPT")), marked);
    EXPECT_EQ(slurp(dir.file("T.DBF")), dbf);
    EXPECT_EQ(slurp(dir.file("T.FPT")), fptSigned);
  }
  // Once nobody holds it, it is a leftover: taken over and gone afterwards.
  EXPECT_TRUE(t.memoPack());
  t.goTop();
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
}

// A file of that name that the engine did not make (a user's memo file, say)
// is never taken over nor deleted: the compaction fails as a failed creation
// does, the memo file kept, with a line that says so.
TEST_F(MemoPack, SharedTemporaryNameThatIsNotOursIsNeverTouched) {
  TempDir dir;
  writeTable(dir.path(), "T", memoTable());
  spit(dir.file("$$$$$$$$.FPT"), "a user's memo file");
  WarningLog warnings;
  {
    Tables t(hostEnv(), settings(), warnings);
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    const std::string fpt = slurp(dir.file("T.FPT"));
    MemoPackOptions now;
    now.progress = [](long) {};
    EXPECT_FALSE(t.memoPack(now));
    EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);
    t.pack();  // the pack goes on
  }
  EXPECT_EQ(slurp(dir.file("$$$$$$$$.FPT")), "a user's memo file");
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("$$$$$$$$.FPT"), std::string::npos) << warnings.lines[0];
  EXPECT_EQ(readTable(dir.file("T.DBF"), dir.file("T.FPT")).rows, rowsOf(memoTable(), true));
}

struct DanglingCase {
  const char* name;
  void (*spoil)(std::string& dbf, std::string& fpt);
};
void PrintTo(const DanglingCase& c, std::ostream* os) { *os << c.name; }

class MemoPackDangling : public test::WithRuntime, public testing::WithParamInterface<DanglingCase> {};

// References that lead nowhere: the copy cannot be faithful, so nothing changes.
TEST_P(MemoPackDangling, KeepsBothFilesAndSaysSoOnce) {
  TempDir dir;
  TableBytes b = build(memoTable());
  GetParam().spoil(b.dbf, b.fpt);
  spit(dir.file("T.DBF"), b.dbf);
  spit(dir.file("T.FPT"), b.fpt);
  ErrorLog log;
  Tables t(hostEnv(), settings());
  ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
  const std::string dbf = slurp(dir.file("T.DBF")), fpt = slurp(dir.file("T.FPT"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(t.memoPack());  // found at once, though the work would wait
  t.goTop();
  MemoPackOptions now;
  now.progress = [](long) {};
  EXPECT_FALSE(t.memoPack(now));  // at once, with its result
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // the same line once per table
  EXPECT_NE(err.find(dir.file("T.FPT")), std::string::npos) << err;
  // The line says what the reference is.
  const std::map<std::string, std::string> says = {{"past_the_end", "leads past the end"},
                                                   {"in_the_header", "into the memo file's header"},
                                                   {"not_a_number", "is not a number"},
                                                   {"length_past_the_end", "runs past the end"},
                                                   {"file_cut_short", "past the end"}};
  ASSERT_TRUE(says.count(GetParam().name));
  EXPECT_NE(err.find(says.at(GetParam().name)), std::string::npos) << err;
  EXPECT_TRUE(log.errors.empty());
  t.pack();  // the caller's pack goes on
  t.close();
  EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"T.DBF", "T.FPT"}));
  EXPECT_EQ(readTable(dir.file("T.DBF"), "").count, 3u);
}

// Record 3's reference (block 10 in a 64-byte file) sits at byte hl + 2 * rl + 13.
size_t thirdRef(const std::string& dbf) { return le16At(dbf, 8) + 2 * le16At(dbf, 10) + 13; }

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoPackDangling,
    ::testing::Values(DanglingCase{"past_the_end", [](std::string& dbf,
                                                      std::string&) { dbf.replace(thirdRef(dbf), 10, "    999999"); }},
                      DanglingCase{"in_the_header", [](std::string& dbf,
                                                       std::string&) { dbf.replace(thirdRef(dbf), 10, "         3"); }},
                      DanglingCase{"not_a_number", [](std::string& dbf,
                                                      std::string&) { dbf.replace(thirdRef(dbf), 10, "    12ab  "); }},
                      DanglingCase{"length_past_the_end",
                                   [](std::string& dbf, std::string& fpt) {
                                     const size_t at = std::stoul(dbf.substr(thirdRef(dbf), 10)) * 64 + 4;
                                     fpt.replace(at, 4, "\x00\x10\x00\x00", 4);
                                   }},
                      DanglingCase{"file_cut_short",
                                   [](std::string&, std::string& fpt) { fpt.resize(fpt.size() - 200); }}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quern::test

namespace quern::test {
namespace {

// A compaction that would rewrite the files as they are writes nothing; one
// forced to copy (a progress routine sees every record) gives the same bytes.
TEST_F(MemoPack, AlreadyCompactFilesAreLeftUntouched) {
  for (int width : {10, 4}) {
    SCOPED_TRACE(width);
    TempDir dir;
    writeTable(dir.path(), "T", memoTable(width));
    FaultEnv env;
    Tables t(env, settings());
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    ASSERT_TRUE(t.memoPack());
    t.goTop();  // an observation carries the compaction out
    const std::string dbf = slurp(dir.file("T.DBF")), fpt = slurp(dir.file("T.FPT"));

    const long before = env.steps();
    ASSERT_TRUE(t.memoPack());
    t.goTop();
    EXPECT_EQ(env.steps(), before);  // not a single write, sync or rename

    MemoPackOptions forced;
    forced.progress = [](long) {};
    ASSERT_TRUE(t.memoPack(forced));
    EXPECT_GT(env.steps(), before);
    EXPECT_EQ(slurp(dir.file("T.DBF")), dbf);
    EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);

    // Anything that a copy would change makes it copy.
    t.close();
    std::string junk = fpt;
    junk[8 * 64 + 8] ^= 1;  // inside the first memo's text: copied as it is, still compact
    std::string gap = fpt;
    gap[8 * 64 + 20] = 'x';  // in the padding after the first memo
    std::string tail = fpt + "zz";
    for (const std::string* variant : {&gap, &tail, &junk}) {
      spit(dir.file("T.FPT"), *variant);
      ErrorLog log;
      ASSERT_TRUE(t.use(openRequest(dir.file("T")))) << (log.errors.empty() ? "" : toUtf8(errorMessage(log.errors[0])));
      const long start = env.steps();
      ASSERT_TRUE(t.memoPack());
      t.close();
      if (variant == &junk) {
        EXPECT_EQ(env.steps(), start);
        EXPECT_EQ(slurp(dir.file("T.FPT")), junk);
      } else {
        EXPECT_GT(env.steps(), start);
        EXPECT_EQ(slurp(dir.file("T.FPT")), fpt);
      }
    }
    ASSERT_TRUE(t.use(openRequest(dir.file("T"))));
    MemoPackOptions other;
    other.blockSize = 128;
    const long start = env.steps();
    ASSERT_TRUE(t.memoPack(other));
    t.goTop();
    EXPECT_GT(env.steps(), start);
    EXPECT_EQ(readTable(dir.file("T.DBF"), dir.file("T.FPT")).blockSize, 128u);
  }
}

}  // namespace
}  // namespace quern::test

namespace quern::test {
namespace {

// Two processes compact two tables of one folder at the same time, over and
// over: they meet at "$$$$$$$$.FPT"; neither may take the other's file.
TEST_F(MemoPack, TwoProcessesInOneFolderShareTheTemporaryNameSafely) {
  TempDir dir;
  TableDef a = memoTable(10), b = memoTable(4);
  for (TableDef* s : {&a, &b})
    for (int i = 0; i < 300; ++i)
      s->records.push_back({{std::string("more"), Memo{1, std::string(2000, 'm')}, std::string()}});
  writeTable(dir.path(), "A", a);
  writeTable(dir.path(), "B", b);
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  std::vector<pid_t> children;
  for (const char* name : {"A", "B"}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      errorHandling().setAsker([](const Error&) { return Choice::Quit; });
      int done = 0, refused = 0;
      try {
        Tables t(hostEnv(), settings());
        if (!t.use(openRequest(dir.file(name)))) ::_exit(3);
        for (int i = 0; i < 40; ++i) {
          MemoPackOptions o;
          o.blockSize = i % 2 == 0 ? 64 : 32;  // a real copy every time
          (t.memoPack(o) ? done : refused)++;
        }
      } catch (...) {
        ::_exit(4);
      }
      const char report[2] = {static_cast<char>(done), static_cast<char>(refused)};
      (void)!::write(pipes[1], report, 2);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(pipes[1]);  // a child that dies without reporting then reads as the end, not a hang
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  char report[4] = {};
  EXPECT_EQ(::read(pipes[0], report, sizeof report), 4);
  ::close(pipes[0]);
  EXPECT_GT(report[0] + report[2], 0);  // some compactions got through
  EXPECT_EQ(readTable(dir.file("A.DBF"), dir.file("A.FPT")).rows, rowsOf(a));
  EXPECT_EQ(readTable(dir.file("B.DBF"), dir.file("B.FPT")).rows, rowsOf(b));
  EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"A.DBF", "A.FPT", "B.DBF", "B.FPT"}));
}

}  // namespace
}  // namespace quern::test
