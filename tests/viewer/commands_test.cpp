// The file list, the picker and the framed viewer commands, headless: files in
// a temporary folder, keys typed one at a time, the screen kept as it was at
// every key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "tests/support/runtime.h"
#include "tests/support/temp_dir.h"
#include "viewer/viewer.h"
#include "windows/windows.h"

namespace quern::test {
namespace {

// Types the keys and keeps the screen and the cursor as they were at each wait.
class Watcher final : public KeySource {
 public:
  explicit Watcher(std::vector<int> codes) {
    for (int c : codes) keys_.push_back(keyPressOf(c));
  }
  // The screen is stored before the key is handed over, so screens[0] is the opening screen and
  // screens[i] shows the effect of the first i keys. Once the script runs out, Esc is returned so
  // that the routine can finish.
  KeyPress wait() override {
    screens.push_back(console().cells());
    cursorOn.push_back(console().cursorVisible());
    if (next_ < keys_.size()) return keys_[next_++];
    // Fifty extra Escs are handed out; the next wait throws, so a routine that ignores Esc fails
    // the test instead of hanging it.
    if (++escapes_ > 50) throw std::runtime_error("the routine keeps waiting");
    return keyPressOf(key::kEsc);
  }
  // Looking counts as waiting here: it records a screen and uses up a key.
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  size_t left() const { return keys_.size() - next_; }

  std::vector<CellBuffer> screens;
  std::vector<bool> cursorOn;

 private:
  std::vector<KeyPress> keys_;
  size_t next_ = 0;
  int escapes_ = 0;
};

// Row r of a screen as UTF-8, n cells of it from a column, and whether any row holds a text.
std::string rowOf(const CellBuffer& s, int r) { return s.rowUtf8(r); }
std::string cells(const CellBuffer& s, int r, int from, int n) {
  // The cut is made on the CP866 row, where one byte is one cell, and converted afterwards;
  // cutting UTF-8 would count the bytes of Cyrillic letters and frame glyphs.
  return screenToUtf8(s.rowText(r).substr(static_cast<size_t>(from), static_cast<size_t>(n)));
}
// Padding is done in CP866 for the same reason, so n is a number of cells.
std::string padded(std::string utf8Text, int n) { return screenToUtf8(padRight(toCp866(utf8Text), n)); }
bool shows(const CellBuffer& s, const std::string& utf8) {
  // Rows are searched one by one, so a text that wraps onto a second row is not found.
  for (int r = 0; r < CellBuffer::kRows; ++r)
    if (s.rowUtf8(r).find(utf8) != std::string::npos) return true;
  return false;
}
std::string glyph(char cp866) { return screenToUtf8(std::string(1, cp866)); }

class ViewerCommands : public test::WithRuntime {
 protected:
  void SetUp() override {
    console().setColour("W/B,N/W");
    console().clear();
    // A mark on the screen makes the comparison in typed() meaningful: a routine that merely
    // cleared the screen behind itself would be noticed.
    console().writeAt(12, 30, "the caller's screen");
    memvars().declarePublic("WARNCOLOR", Value("W+/R,N/W"));
    // The application's memo key routine: every key left to the viewer.
    routineTable().add("MemoUDF", {"mode", "line", "col"}, "test", [this](RoutineArgs& a) {
      // Keeps the mode of each call, so a test can tell whether the viewer consulted the routine
      // at all.
      memoCalls.push_back(static_cast<int>(a["mode"].num()));
      return Value::fixed(0);
    });
  }
  // If the body throws, typed() is left before it resets the source, and the keyboard would still
  // point at a destroyed Watcher.
  void TearDown() override { keyboard().setSource(nullptr); }

  // Runs `body` with the keys typed; the caller's screen and colour must be back afterwards.
  Watcher typed(std::vector<int> codes, const std::function<void()>& body) {
    Watcher w(std::move(codes));
    const CellBuffer before = console().cells();
    const std::string colour = console().colourText();
    keyboard().setSource(&w);
    body();
    keyboard().setSource(nullptr);
    EXPECT_EQ(console().cells(), before) << "the screen is put back";
    EXPECT_EQ(console().colourText(), colour) << "the colour setting is put back";
    return w;
  }
  std::string mask(const std::string& pattern) const { return dir_.path() + "/" + pattern; }

  TempDir dir_;
  std::vector<int> memoCalls;
};

TEST_F(ViewerCommands, FileListGivesNamesInTheListingsOrder) {
  dir_.write("FILE.TXT", "x");
  dir_.write("DATA.DBF", "y");
  dir_.write("NODOT", "z");
  std::vector<std::string> listed;
  // The expected names come from the directory listing itself, so the test holds in whatever order
  // the folder is listed.
  for (const auto& e : files().directory(mask("*.*"))) listed.push_back(e.name);
  std::vector<std::string> bare;
  // Without a dot, find gives npos and substr keeps the whole name, as for NODOT.
  for (const auto& n : listed) bare.push_back(n.substr(0, n.find('.')));
  EXPECT_EQ(FILELIST(files(), mask("*.*"), true), listed);
  EXPECT_EQ(FILELIST(files(), mask("*.*")), bare);
  EXPECT_NE(std::find(bare.begin(), bare.end(), "FILE"), bare.end());
  EXPECT_NE(std::find(bare.begin(), bare.end(), "NODOT"), bare.end()) << "a name without a dot is whole";
  EXPECT_TRUE(FILELIST(files(), mask("*.ZZZ")).empty());
}

TEST_F(ViewerCommands, GetFileListsTheNamesSortedAndReturnsTheChosenOne) {
  // The names are created out of order and in mixed case, with one that the mask must leave out.
  for (const char* n : {"c.txt", "A.TXT", "b.txt", "other.dat"}) dir_.write(n, "x");
  struct Case {
    const char* title;
    std::vector<int> keys;
    bool withExtension;
    std::string result;
  };
  // The choice starts on the first of A.TXT, b.txt, c.txt, so one Down reaches b and two reach
  // c.txt.
  const Case cases[] = {
      {"Enter on the second", {key::kDown, key::kEnter}, false, "b"},
      {"the full name with the extension flag", {key::kDown, key::kDown, key::kEnter}, true, "c.txt"},
      {"Esc leaves without a choice", {key::kDown, key::kEsc}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // A value no case expects, so that an empty result is known to have come from GETFILE.
    std::string got = "unset";
    Watcher w = typed(c.keys, [&] { got = GETFILE(files(), 5, 10, 12, 30, mask("*.txt"), c.withExtension, "Files"); });
    EXPECT_EQ(got, c.result);
    ASSERT_FALSE(w.screens.empty());
    const CellBuffer& menu = w.screens.front();
    // The extension is upper case for the first file alone, because the list shows names in the
    // case they have on disk.
    const std::string ext = c.withExtension ? ".TXT" : "";
    EXPECT_EQ(cells(menu, 5, 10, 5), padded("A" + ext, 5));
    EXPECT_EQ(cells(menu, 6, 10, 5), padded(c.withExtension ? "b.txt" : "b", 5));
    EXPECT_EQ(cells(menu, 7, 10, 5), padded(c.withExtension ? "c.txt" : "c", 5));
    EXPECT_TRUE(shows(menu, "Files")) << "the title on the frame";
  }
}

TEST_F(ViewerCommands, GetFileWarnsWhenNothingMatches) {
  // Either key closes the warning, and both give the same empty result.
  for (int leave : {key::kEnter, key::kEsc}) {
    std::string got = "unset";
    Watcher w = typed({leave}, [&] { got = GETFILE(files(), 5, 10, 12, 30, mask("*.zzz"), false, "Files"); });
    EXPECT_EQ(got, "");
    ASSERT_FALSE(w.screens.empty());
    EXPECT_TRUE(shows(w.screens.front(), "Не найден ни один файл с именем " + mask("*.zzz") + "."));
    EXPECT_TRUE(shows(w.screens.front(), "Ok"));
  }
}

// Builds CP866 text with lines numbered from 1, so a row on the screen tells which line of the
// file it shows.
std::string numbered(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += cp("Строка ") + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(ViewerCommands, TextViewFramesTheDefaultAreaAndRunsTheViewer) {
  dir_.write("view.txt", numbered(60));
  Watcher w = typed({key::kPgDn, key::kEsc}, [&] { TEXTVIEW(files(), dir_.file("view.txt"), {.title = "Title"}); });
  // One screen before PgDn and one before Esc; a further wait would mean that Esc did not leave.
  ASSERT_EQ(w.screens.size(), 2u);
  const CellBuffer& s = w.screens.front();
  EXPECT_EQ(s.ch(0, 0), kStandardFrame[0]) << "the frame on the screen's edge";
  EXPECT_EQ(s.ch(24, 79), kStandardFrame[4]);
  EXPECT_EQ(s.ch(1, 0), kStandardFrame[7]);
  EXPECT_TRUE(rowOf(s, 0).find("Title") != std::string::npos);
  // Column 0 holds the frame, so the text starts in column 1.
  EXPECT_EQ(cells(s, 1, 0, 10), glyph(kStandardFrame[7]) + "Строка 1 ");
  // This cell and the next one checked are opposite corners of the area inside the frame, rows 1
  // to 23 and columns 1 to 78.
  EXPECT_EQ(s.attr(1, 1), 0x1B);
  EXPECT_EQ(s.attr(23, 78), 0x1B);
  EXPECT_EQ(cells(w.screens[1], 1, 0, 10), glyph(kStandardFrame[7]) + "Строка 24") << "PgDn moved a page";
}

TEST_F(ViewerCommands, TextViewWithTopOrLeftZeroDrawsNoWindow) {
  dir_.write("view.txt", numbered(5));
  Watcher w =
      typed({}, [&] { TEXTVIEW(files(), dir_.file("view.txt"), {.top = 0, .left = 0, .bottom = 2, .right = 20}); });
  ASSERT_FALSE(w.screens.empty());
  // The text begins in the very corner, where a frame would otherwise stand, and fills columns 0
  // to 20, which makes 21 cells.
  EXPECT_EQ(cells(w.screens.front(), 0, 0, 21), padded("Строка 1", 21));
  // By now typed() has checked that the console shows the caller's screen again, so row 3 is
  // compared with what the caller had there.
  EXPECT_EQ(rowOf(w.screens.front(), 3), rowOf(console().cells(), 3)) << "no frame below the area";
}

TEST_F(ViewerCommands, TextViewWarnsWithTheTrimmedNameWhenTheFileIsMissing) {
  // The blanks around the name must not show up in the message, which is matched with a single
  // space on each side of "File".
  Watcher w = typed({key::kEnter}, [&] { TEXTVIEW(files(), "  nothere.txt  "); });
  ASSERT_FALSE(w.screens.empty());
  EXPECT_TRUE(shows(w.screens.front(), " File nothere.txt not found!"));
}

TEST_F(ViewerCommands, ViewTextOnTheWholeScreenUsesTheDoubleFrameTitleAndHelpLine) {
  dir_.write("memo.txt", "first line\r\nsecond line\r\n");
  // Switched on beforehand so that finding it off at the end is the work of VIEWTEXT.
  console().setCursorVisible(true);
  Watcher w = typed({key::kEsc}, [&] { VIEWTEXT(files(), dir_.file("memo.txt"), {.title = "Memo"}); });
  ASSERT_EQ(w.screens.size(), 1u);
  const CellBuffer& s = w.screens.front();
  std::string rule;
  // The two corners and the four letters of the title leave 74 of the 80 columns, 37 on each side.
  for (int i = 0; i < 37; ++i) rule += "═";
  EXPECT_EQ(rowOf(s, 0), "╔" + rule + "Memo" + rule + "╗") << "the title centred: (80 - 4) / 2";
  EXPECT_EQ(cells(s, 24, 0, 42), "╚[ Use ←↕→ Home,End,PgUp,PgDn. Esc-Exit ]═");
  EXPECT_EQ(cells(s, 1, 0, 13), "║first line  ");
  EXPECT_TRUE(w.cursorOn.front()) << "the cursor is on while the text is shown";
  EXPECT_FALSE(console().cursorVisible()) << "and off afterwards";
  EXPECT_FALSE(memoCalls.empty()) << "MemoUDF was asked about the key";
}

TEST_F(ViewerCommands, ViewTextInAStandardWindowWhenItFits) {
  dir_.write("memo.txt", "text");
  Watcher w =
      typed({}, [&] { VIEWTEXT(files(), dir_.file("memo.txt"), {.top = 2, .left = 5, .bottom = 20, .right = 70}); });
  ASSERT_FALSE(w.screens.empty());
  const CellBuffer& s = w.screens.front();
  EXPECT_EQ(s.ch(2, 4), kStandardFrame[0]) << "frame columns left - 1 and right + 1";
  EXPECT_EQ(s.ch(20, 71), kStandardFrame[4]);
  // The shadow is probed one row below and two columns to the right of the frame's lower right
  // corner at (20, 71).
  EXPECT_EQ(s.attr(21, 73), kShadowAttr) << "with its shadow";
  // The text starts one row below top and one column right of left, at (3, 6).
  EXPECT_EQ(cells(s, 3, 6, 4), "text");
}

TEST_F(ViewerCommands, ViewTextShowsTheFirst64000BytesWithoutTrailingBlanks) {
  struct Case {
    const char* title;
    std::string file;
    std::vector<std::string> lastPage;  // the three rows after End
  };
  std::string big;
  // Lines are added until the text passes 70,000 bytes, well beyond the limit, so the cut falls
  // inside the file.
  for (int i = 1; big.size() < 70000; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "row %05d\r\n", i);
    big += line;
  }
  const Case cases[] = {
      // Five lines and a last line of blanks: without the blanks the last page ends with line 5.
      {"trailing blanks are dropped",
       "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n          ",
       {"three    ", "four     ", "five     "}},
      // Lines of 11 bytes: 5,818 of them and "ro" make 64,000 bytes.
      {"a larger file is cut at 64,000 bytes", big, {"row 05817", "row 05818", "ro       "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    dir_.write("memo.txt", c.file);
    Watcher w = typed({key::kEnd, key::kEsc}, [&] {
      // Rows 2 and 6 belong to the frame, which leaves rows 3 to 5 for the three expected lines.
      VIEWTEXT(files(), dir_.file("memo.txt"), {.top = 2, .left = 5, .bottom = 6, .right = 40});
    });
    ASSERT_EQ(w.screens.size(), 2u);
    // The second screen is the one after End; each row is compared over nine cells, the length of
    // "row 05817", so shorter lines are padded with blanks in the table.
    EXPECT_EQ((std::vector<std::string>{cells(w.screens[1], 3, 6, 9), cells(w.screens[1], 4, 6, 9),
                                        cells(w.screens[1], 5, 6, 9)}),
              c.lastPage);
  }
}

// The host's files, except that no file can be opened.
class NoOpenEnv final : public Env {
 public:
  // Fails without touching the host or filling in the file pointer. Since stat and list still
  // reach the host, the file is seen to exist and opening it is what goes wrong.
  Status open(const std::string& path, OpenMode, std::unique_ptr<File>*) override {
    return Status::ioError(path, EACCES, "open");
  }
  Status remove(const std::string& path) override { return host_.remove(path); }
  Status rename(const std::string& from, const std::string& to) override { return host_.rename(from, to); }
  Status syncDir(const std::string& dir) override { return host_.syncDir(dir); }
  Status list(const std::string& dir, std::vector<DirEntry>* entries) override { return host_.list(dir, entries); }
  Status stat(const std::string& path, DirEntry* entry) override { return host_.stat(path, entry); }
  std::string currentDir() override { return host_.currentDir(); }

 private:
  Env& host_ = hostEnv();
};

TEST_F(ViewerCommands, ViewTextWarnsAndShowsNothing) {
  dir_.write("locked.txt", "secret");
  // Declared before the DosFiles built on it, and therefore destroyed after it.
  NoOpenEnv noOpen;
  DosFiles unreadable(noOpen);
  struct Case {
    const char* title;
    DosFiles& fs;
    std::string name;
    std::string warning;  // "" for none
    // True for the failed open alone; the cases that end with "not found" or with an empty name
    // must leave the cursor as it was.
    bool cursorOffAfter;
  };
  const Case cases[] = {
      {"a missing file", files(), dir_.file("missing.txt"), "Sorry, File " + dir_.file("missing.txt") + " not found.",
       false},
      {"a folder is no file", files(), dir_.path(), "Sorry, File " + dir_.path() + " not found.", false},
      {"a file that cannot be opened", unreadable, dir_.file("locked.txt"), "File read error!", true},
      {"an empty name", files(), "   ", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Set again for each case, because an earlier one may have left the cursor off.
    console().setCursorVisible(true);
    Watcher w = typed({key::kEnter}, [&] { VIEWTEXT(c.fs, c.name); });
    if (c.warning.empty()) {
      // A blank name returns without a warning, so the scripted Enter stays unread.
      EXPECT_TRUE(w.screens.empty()) << "no key is read";
    } else {
      ASSERT_FALSE(w.screens.empty());
      EXPECT_TRUE(shows(w.screens.front(), c.warning));
      // The file's content must not appear beside the warning.
      EXPECT_FALSE(shows(w.screens.front(), "secret"));
    }
    EXPECT_EQ(console().cursorVisible(), !c.cursorOffAfter);
  }
}

}  // namespace
}  // namespace quern::test
