/*
 * Checks reading a file line by line with FREADLN, the position helpers around it, and writing
 * lines with FWRITELN, on real files in a temporary directory. A table of contents is read until
 * FEOF and the collected lines compared; the other reading tests vary the line count, window size
 * and delimiter. Each read starts where the one before left the handle, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include "fileio/fileio.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_dir.h"

namespace quern {
namespace {

struct LinesCase {
  const char* title;
  std::string content;
  std::vector<std::string> lines;  // what successive FREADLN calls return until FEOF
};

class ReadLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLines, ReturnsEachLineThenReachesTheEnd) {
  const auto& c = GetParam();
  test::TempDir dir;
  dir.write("f.txt", c.content);
  DosFiles fs(hostEnv());
  int h = fs.open(dir.file("f.txt"));
  ASSERT_GE(h, 0);
  std::vector<std::string> got;
  // The guard ends the loop after 100 lines, so an FEOF that stays false gives a failed comparison
  // and not an endless test.
  for (int guard = 0; !FEOF(fs, h) && guard < 100; ++guard) got.push_back(FREADLN(fs, h));
  EXPECT_EQ(got, c.lines);
  EXPECT_EQ(FREADLN(fs, h), "") << "at the end nothing more comes";
  fs.close(h);
}

const std::string k600(600, 'x');
// With a window of 512 bytes, 511 characters put the CR in the last byte of the window and the LF
// in the next one.
const std::string k511(511, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLines,
    ::testing::Values(LinesCase{"two lines, the last without delimiter", "A\r\nB", {"A", "B"}},
                      LinesCase{"an empty line before the end", "A\r\n\r\n", {"A", ""}},
                      LinesCase{"file ending with its delimiter", "A\r\nB\r\n", {"A", "B"}},
                      LinesCase{"empty file", "", {}},
                      LinesCase{"a line longer than the window", k600 + "\r\nB", {k600, "B"}},
                      LinesCase{"a long last line without delimiter", k600, {k600}},
                      LinesCase{"delimiter cut by the window's end", k511 + "\r\nB\r\nC", {k511, "B", "C"}},
                      LinesCase{"lone LF is no line end", "A\nB", {"A\nB"}}),
    [](const auto& p) { return test::caseName(p.param.title); });

// One file of the given content, opened for reading.
class ReadLine : public ::testing::Test {
 protected:
  // A new number for each file lets one test hold two open at once without overwriting the first.
  int openWith(const std::string& content) {
    const std::string name = "f" + std::to_string(++files_) + ".txt";
    dir_.write(name, content);
    return fs.open(dir_.file(name));
  }
  DosFiles fs{hostEnv()};

 private:
  test::TempDir dir_;
  int files_ = 0;
};

TEST_F(ReadLine, CountConsumesLinesAndReturnsTheFirst) {
  int h = openWith("A\r\nB\r\nC\r\nD");
  EXPECT_EQ(FREADLN(fs, h, {3, 512, "\r\n"}), "A");
  // Three lines of one letter and two delimiter bytes take 3 * 3 = 9 bytes.
  EXPECT_EQ(FILEPOS(fs, h), 9) << "at the start of D";
  EXPECT_EQ(FREADLN(fs, h), "D");
}

TEST_F(ReadLine, OneCharacterDelimiterAdvancesByItsLength) {
  int h = openWith("A;BC;D");
  EXPECT_EQ(FREADLN(fs, h, {1, 512, ";"}), "A");
  EXPECT_EQ(FREADLN(fs, h, {1, 512, ";"}), "BC");
  EXPECT_EQ(FREADLN(fs, h, {1, 512, ";"}), "D");
  EXPECT_TRUE(FEOF(fs, h));
}

TEST_F(ReadLine, SmallWindowsGatherALongLine) {
  int h = openWith("abcdefghij\r\nk");
  // Ten characters do not fit a window of three, so the line has to be gathered from several
  // reads.
  EXPECT_EQ(FREADLN(fs, h, {1, 3, "\r\n"}), "abcdefghij");
  EXPECT_EQ(FREADLN(fs, h, {1, 3, "\r\n"}), "k");
}

TEST_F(ReadLine, WindowsNarrowerThanTheDelimiter) {
  // Found by fuzzing: a one-byte window met a three-byte delimiter.
  int h = openWith(std::string("/\0", 2));
  // The lengths are given because a zero byte would otherwise end the string.
  EXPECT_EQ(FREADLN(fs, h, {1, 1, std::string("E\xAE\0", 3)}), std::string("/\0", 2));
  EXPECT_TRUE(FEOF(fs, h));

  int g = openWith("abXYZcd");
  EXPECT_EQ(FREADLN(fs, g, {1, 1, "XYZ"}), "ab");
  EXPECT_EQ(FREADLN(fs, g, {1, 1, "XYZ"}), "cd");
}

TEST(FilePosition, SizeTopBottomAndUnusableHandles) {
  test::TempDir dir;
  dir.write("f.txt", "0123456789");
  DosFiles fs(hostEnv());
  int h = fs.open(dir.file("f.txt"));
  fs.seek(h, 4, 0);
  EXPECT_EQ(FILESIZE(fs, h), 10);
  // The handle was moved to 4 beforehand so that a FILESIZE which seeks without returning would
  // show.
  EXPECT_EQ(FILEPOS(fs, h), 4) << "FILESIZE leaves the position where it was";
  EXPECT_EQ(FILEBOTTOM(fs, h), 10);
  EXPECT_EQ(FILETOP(fs, h), 0);

  EXPECT_TRUE(FEOF(fs, -1));
  EXPECT_EQ(FREADLN(fs, -1), "");
  EXPECT_EQ(FILESIZE(fs, 999), 0);
  EXPECT_FALSE(fs.close(-1));
}

TEST(WriteLine, WritesTheLineAndCrLf) {
  test::TempDir dir;
  DosFiles fs(hostEnv());
  int h = fs.create(dir.file("out.txt"));
  // The result counts the CR and LF too: 0 + 2 here and 3 + 2 below.
  EXPECT_EQ(FWRITELN(fs, h, ""), 2);
  EXPECT_EQ(FWRITELN(fs, h, "abc"), 5);
  fs.close(h);
  EXPECT_EQ(dir.read("out.txt"), "\r\nabc\r\n");
  int ro = fs.open(dir.file("out.txt"));
  EXPECT_EQ(FWRITELN(fs, ro, "x"), 0) << "a read-only handle writes nothing";
}

}  // namespace
}  // namespace quern
