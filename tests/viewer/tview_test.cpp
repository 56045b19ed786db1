// The fast viewer, headless: files written to a temporary folder, keys typed
// one at a time, the rectangle's rows kept as they were at every key.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/viewer_harness.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/codepages.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/support/fuzz_replay.h"
#include "tests/support/runtime.h"
#include "tests/support/temp_dir.h"
#include "viewer/viewer.h"

namespace quern::test {
namespace {

struct Rect {
  int top, left, bottom, right;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

// The rectangle's rows (CP866 bytes) as the person saw them at each key.
using Page = std::vector<std::string>;

class Typist final : public KeySource {
 public:
  Typist(Rect r, std::vector<KeyPress> keys) : rect_(r), keys_(std::move(keys)) {}
  KeyPress wait() override {
    Page page;
    for (int row = rect_.top; row <= rect_.bottom; ++row)
      page.push_back(
          console().cells().rowText(row).substr(static_cast<size_t>(rect_.left), static_cast<size_t>(rect_.width())));
    pages.push_back(page);
    cursorVisible.push_back(console().cursorVisible());
    if (next_ < keys_.size()) return keys_[next_++];
    return keyPressOf(key::kEsc);
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  std::vector<Page> pages;
  std::vector<bool> cursorVisible;

 private:
  Rect rect_;
  std::vector<KeyPress> keys_;
  size_t next_ = 0;
};

std::vector<KeyPress> keys(std::initializer_list<const char*> names) {
  std::vector<KeyPress> out;
  for (const char* n : names) out.push_back(*keyByName(n));
  return out;
}

// A row of the rectangle: the text padded with blanks to the width.
std::string row(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

class Tview : public test::WithRuntime {
 protected:
  std::vector<Page> view(const std::string& bytes, Rect r, std::vector<KeyPress> typed, long attr = 0,
                         TextEncoding encoding = TextEncoding::kDecide) {
    dir_.write("view.txt", bytes);
    Typist t(r, std::move(typed));
    keyboard().setSource(&t);
    TVIEW(files(), dir_.file("view.txt"), r.top, r.left, r.bottom, r.right, attr, encoding);
    keyboard().setSource(nullptr);
    typist_ = t.pages;
    cursor_ = t.cursorVisible;
    return t.pages;
  }
  // The page shown after each key of the script (the first is the opening page).
  Page pageAfter(size_t keyCount) const { return typist_.at(keyCount); }

  TempDir dir_;
  std::vector<Page> typist_;
  std::vector<bool> cursor_;
};

std::string lines(int from, int to, const char* eol = "\r\n") {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + eol;
  return s;
}

TEST_F(Tview, DrawsEachRowWithTabsShiftAndBlankFill) {
  struct Case {
    const char* title;
    std::string file;
    std::vector<KeyPress> keys;
    Rect rect;
    Page expected;  // after the keys
  };
  const Rect narrow{2, 10, 4, 21};  // 3 rows of 12 columns
  const Case cases[] = {
      {"tab at column 5 gives three blanks, at 8 eight",
       "abcde\tX\r\n\tY\r\nabcdefgh\tZ\r\n",
       {},
       narrow,
       {row("abcde   X", 12), row("        Y", 12), row("abcdefgh", 12)}},
      {"a tab crossing the right edge stops at it",
       "abcdefghij\tZ\r\nnext\r\n",
       {},
       narrow,
       {row("abcdefghij", 12), row("next", 12), row("", 12)}},
      {"a long line is cut at the edge and skipped to its end",
       "0123456789ABCDEFGHIJ\r\nnext\r\n",
       {},
       narrow,
       {"0123456789AB", row("next", 12), row("", 12)}},
      {"Right shows one more column at a time",
       "0123456789ABCDEFGHIJ\r\nab\r\n",
       keys({"Right", "Right"}),
       narrow,
       {"23456789ABCD", row("", 12), row("", 12)}},
      {"Ctrl-Right shifts by 16, Ctrl-Left back, Left stops at 0",
       "0123456789ABCDEFGHIJ\r\n",
       keys({"Ctrl-Right", "Left", "Ctrl-Left", "Left", "Right"}),
       narrow,
       {"123456789ABC", row("", 12), row("", 12)}},
      {"a tab is expanded from the line's start under a shift",
       "a\tb\r\n",
       keys({"Right", "Right", "Right"}),
       narrow,
       {row("     b", 12), row("", 12), row("", 12)}},
      {"a lone CR is shown and does not end the row",
       "ab\rcd\r\nef\r\n",
       {},
       narrow,
       {row("ab\rcd", 12), row("ef", 12), row("", 12)}},
      {"LF-only lines show line by line, a CR before LF is hidden",
       "one\ntwo\r\n\nfour\n",
       {},
       narrow,
       {row("one", 12), row("two", 12), row("", 12)}},
      {"text after the last LF shows on the first page",
       "a\r\nlast",
       {},
       narrow,
       {row("a", 12), row("last", 12), row("", 12)}},
      {"NUL bytes and control codes are glyphs",
       std::string("a\0b\x01\x1A\r\n", 7),
       {},
       narrow,
       {row(std::string("a\0b\x01\x1A", 5), 12), row("", 12), row("", 12)}},
      {"an empty file shows blank rows whatever the keys",
       "",
       keys({"Down", "PgDn", "End", "Up", "PgUp", "Home", "Right", "F5"}),
       narrow,
       {row("", 12), row("", 12), row("", 12)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto pages = view(c.file, c.rect, c.keys);
    EXPECT_EQ(pages.back(), c.expected);
  }
}

TEST_F(Tview, EveryCellOfTheRectangleTakesTheAttributeAndNothingOutsideChanges) {
  console().setColour("W/N");
  console().clear();
  console().writeAt(5, 0, "outside the viewer");
  const CellBuffer before = console().cells();
  view("a\tb\r\nlong line that is cut at the edge\r\n", {2, 3, 3, 12}, keys({"Right"}), 0x4E);
  const CellBuffer& now = console().cells();
  for (int r = 0; r < CellBuffer::kRows; ++r)
    for (int c = 0; c < CellBuffer::kCols; ++c) {
      const bool inside = r >= 2 && r <= 3 && c >= 3 && c <= 12;
      if (inside) {
        EXPECT_EQ(now.attr(r, c), 0x4E) << r << "," << c;
      } else {
        EXPECT_EQ(now.ch(r, c), before.ch(r, c)) << r << "," << c;
        EXPECT_EQ(now.attr(r, c), before.attr(r, c)) << r << "," << c;
      }
    }
  // The default attribute is light cyan on blue; the low byte of the argument counts.
  view("x\r\n", {0, 0, 0, 1}, {});
  EXPECT_EQ(console().cells().attr(0, 0), 0x1B);
  view("x\r\n", {0, 0, 0, 1}, {}, 0x170);
  EXPECT_EQ(console().cells().attr(0, 0), 0x70);
}

TEST_F(Tview, MovesByLinesAndPages) {
  struct Case {
    const char* title;
    std::string file;
    std::vector<KeyPress> keys;
    std::vector<std::string> expected;  // rows of a 3-row page after the keys, trimmed
  };
  const Case cases[] = {
      {"Down moves one line", lines(1, 9), keys({"Down"}), {"line 2", "line 3", "line 4"}},
      {"PgDn makes the next line the top", lines(1, 9), keys({"PgDn"}), {"line 4", "line 5", "line 6"}},
      {"PgDn near the end shows the last page", lines(1, 7), keys({"PgDn", "PgDn"}), {"line 5", "line 6", "line 7"}},
      {"End shows the last complete line at the bottom",
       lines(1, 9) + "tail",
       keys({"End"}),
       {"line 7", "line 8", "line 9"}},
      {"Down stops with the last complete line at the bottom",
       lines(1, 4) + "tail",
       keys({"Down", "Down", "Down"}),
       {"line 2", "line 3", "line 4"}},
      {"Up and PgUp on the first line change nothing",
       lines(1, 9),
       keys({"Up", "PgUp"}),
       {"line 1", "line 2", "line 3"}},
      {"Down and PgDn on the last page change nothing",
       lines(1, 9),
       keys({"End", "Down", "PgDn"}),
       {"line 7", "line 8", "line 9"}},
      {"PgDn and End on a file shorter than the page keep it",
       lines(1, 2),
       keys({"PgDn", "End", "Down"}),
       {"line 1", "line 2", ""}},
      {"PgUp goes back a page, Home to the start",
       lines(1, 20),
       keys({"PgDn", "PgDn", "PgUp", "Down"}),
       {"line 5", "line 6", "line 7"}},
      {"Home after End", lines(1, 20), keys({"End", "Home"}), {"line 1", "line 2", "line 3"}},
      {"Ctrl-PgDn is End and Ctrl-PgUp is Home", lines(1, 20), keys({"Ctrl-PgDn"}), {"line 18", "line 19", "line 20"}},
      {"Up from the third line when the first is empty",
       "\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\nsixth\r\n",
       keys({"Down", "Down", "Up"}),
       {"second", "third", "fourth"}},
      {"Up in an LF file steps over empty lines", "a\n\n\nb\nc\nd\n", keys({"PgDn", "Up", "Up"}), {"", "", "b"}},
      {"keys the table does not hold do nothing",
       lines(1, 9),
       keys({"Down", "F5", "Ctrl-Home", "Ins", "Enter", "x"}),
       {"line 2", "line 3", "line 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto pages = view(c.file, {1, 0, 3, 9}, c.keys);
    std::vector<std::string> shown;
    for (const auto& r : pages.back()) shown.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
    EXPECT_EQ(shown, c.expected);
  }
}

TEST_F(Tview, HomeAndEndKeepTheShiftAndANewCallStartsUnshifted) {
  const std::string file = lines(10, 40);
  auto pages = view(file, {0, 0, 1, 5}, keys({"Right", "Right", "End"}));
  EXPECT_EQ(pages.back(), (Page{row("ne 39", 6), row("ne 40", 6)}));
  pages = view(file, {0, 0, 1, 5}, keys({"Right", "Right", "End", "Home"}));
  EXPECT_EQ(pages.back(), (Page{row("ne 10", 6), row("ne 11", 6)}));
  pages = view(file, {0, 0, 1, 5}, {});
  EXPECT_EQ(pages.back(), (Page{"line 1", "line 1"}));
}

TEST_F(Tview, LeavesWithEscOrF10PuttingTheCursorBackAndKeepingThePage) {
  for (const char* leave : {"Esc", "F10"}) {
    SCOPED_TRACE(leave);
    renew();
    console().setCursor(7, 33);
    view(lines(1, 9), {2, 2, 4, 12}, keys({"Down", leave, "Down"}));
    EXPECT_EQ(typist_.size(), 2u) << "the key after leaving is not read";
    EXPECT_FALSE(cursor_.back()) << "the cursor is out of the way while viewing";
    EXPECT_EQ(console().row(), 7);
    EXPECT_EQ(console().col(), 33);
    EXPECT_TRUE(console().cursorVisible());
    EXPECT_EQ(console().cells().rowText(2).substr(2, 11), row("line 2", 11));
  }
}

TEST_F(Tview, AFileThatCannotBeOpenedShowsNothing) {
  console().setCursor(4, 4);
  const CellBuffer before = console().cells();
  Typist t({0, 0, 0, 0}, {});
  keyboard().setSource(&t);
  TVIEW(files(), dir_.file("missing.txt"), 0, 0, 10, 10, 0);
  EXPECT_TRUE(t.pages.empty()) << "no key is read";
  EXPECT_EQ(console().cells(), before);
  EXPECT_EQ(console().row(), 4);
}

// The file and the key script through the in-memory file of the fuzz harness,
// counting what the viewer reads.
struct Counted {
  long reads;
  size_t largestRead;
  std::vector<Page> pages;
  Page last() const { return pages.back(); }
};

Counted viewCounted(const std::string& bytes, Rect r, std::vector<KeyPress> typed) {
  fuzz::OneFileEnv env;
  env.data = bytes;
  DosFiles fs(env);
  Typist t(r, std::move(typed));
  keyboard().setSource(&t);
  TVIEW(fs, fuzz::OneFileEnv::kName, r.top, r.left, r.bottom, r.right, 0);
  keyboard().setSource(nullptr);
  return {env.reads, env.largestRead, t.pages};
}

TEST_F(Tview, HoldsAtMost32000BytesAndReadsOnlyWhenAMoveLeavesTheWindow) {
  // 32,000 bytes: read whole once, never again.
  std::string exact = lines(1, 3200, "\r\n");
  exact.resize(32000 - 7);
  exact += "\r\nEND\r\n";
  ASSERT_EQ(exact.size(), 32000u);
  Counted c = viewCounted(exact, {0, 0, 2, 9}, keys({"End", "Home", "PgDn", "End", "Up", "PgUp", "Home"}));
  EXPECT_EQ(c.reads, 1);
  EXPECT_EQ(c.largestRead, 32000u);

  // 32,001 bytes: a window of 32,000; End reads the window that starts at byte 1.
  std::string over = "X" + exact;
  c = viewCounted(over, {0, 0, 2, 9}, keys({"End"}));
  EXPECT_EQ(c.reads, 2);
  EXPECT_EQ(c.largestRead, 32000u);
  EXPECT_EQ(c.last().back(), row("END", 10));

  // A large file: End and Home read one window each; Down inside the window reads nothing.
  const std::string big = lines(1, 50000);
  c = viewCounted(big, {0, 0, 22, 79}, keys({"Down", "Down", "End", "Home", "Down"}));
  EXPECT_EQ(c.reads, 3);
  EXPECT_EQ(c.largestRead, 32000u);
}

TEST_F(Tview, ShowsOnlyBytesThatWereReadWhenTheFileChangesOrAReadFails) {
  // Each case: the harness's input (rectangle, repeat, script, file), checked
  // by the harness itself (no unread byte shown, nothing drawn outside).
  struct Case {
    const char* title;
    std::vector<uint8_t> script;
  };
  const Case cases[] = {
      {"reads fail mid-file", {0x2E, 5, 5, 5, 5, 3, 2, 2, 0x3E, 0}},
      {"the file shrinks to nothing while shown", {5, 5, 0x0E, 5, 3, 1, 2, 0}},
      {"the file shrinks to a half", {5, 0x8E, 3, 2, 2, 5, 0}},
      {"the file grows", {0x1E, 3, 5, 2, 0, 3}},
      {"every read fails", {0x6E, 3, 2, 5, 0, 0x2E, 5, 4}},
      // The size says half of what the file holds, then more than it holds.
      {"the size lies", {0x7E, 5, 5, 3, 0xFE, 5, 5, 3, 0}},
  };
  std::string body = lines(1, 4000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<uint8_t> input{2, 3, 20, 60, 1, static_cast<uint8_t>(c.script.size())};
    input.insert(input.end(), c.script.begin(), c.script.end());
    input.insert(input.end(), body.begin(), body.end());
    replayFuzzInput("viewer", fuzz::exerciseViewer, input);
  }
}

// Found by fuzzing: read as UTF-8, a character without a glyph shows the
// mark, which is the byte the harness writes where nothing was read; the
// harness now looks for unread bytes only in files read as CP866.
TEST(TviewFuzzFindings, ACharacterWithoutAGlyphIsNoUnreadByte) {
  Runtime runtime;
  const std::vector<uint8_t> input{0x05, 0x93, 0x6E, 0x21, 0x80, 0x00, 0xF2, 0x93, 0x96, 0x91};
  replayFuzzInput("viewer", fuzz::exerciseViewer, input);
  EXPECT_EQ(static_cast<uint8_t>(console().cells().ch(4, 64)), static_cast<uint8_t>(kMissingGlyph));
}

// ---- the same rows as a viewer that holds the whole file

// The viewer's rules over the whole file at once.
class WholeFileModel {
 public:
  WholeFileModel(std::string file, int height, int width) : f_(std::move(file)), height_(height), width_(width) {}

  Page page() const {
    Page out;
    size_t p = top_;
    for (int r = 0; r < height_; ++r) {
      if (p >= f_.size()) {
        out.push_back(std::string(static_cast<size_t>(width_), ' '));
        continue;
      }
      size_t lf = f_.find('\n', p);
      size_t end = lf == std::string::npos ? f_.size() : lf;
      std::string line = f_.substr(p, end - p);
      if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
      std::string expanded;
      for (char ch : line) {
        if (ch == '\t') {
          expanded.append(8 - expanded.size() % 8, ' ');
        } else {
          expanded += ch;
        }
      }
      std::string shown = expanded.size() > shift_ ? expanded.substr(shift_, static_cast<size_t>(width_)) : "";
      out.push_back(row(shown, width_));
      p = lf == std::string::npos ? f_.size() : lf + 1;
    }
    return out;
  }

  void press(const std::string& k) {
    if (k == "Home") top_ = 0;
    if (k == "End") top_ = back(f_.size(), height_);
    if (k == "Up") top_ = back(top_, 1);
    if (k == "PgUp") top_ = back(top_, height_);
    if (k == "Down" && linesAfter(pageEnd()) >= 1) top_ = after(top_, 1);
    if (k == "PgDn")
      top_ = linesAfter(pageEnd()) >= static_cast<size_t>(height_) ? pageEnd() : back(f_.size(), height_);
    if (k == "Left") shift_ = shift_ > 0 ? shift_ - 1 : 0;
    if (k == "Right") ++shift_;
    if (k == "Ctrl-Left") shift_ = shift_ > 16 ? shift_ - 16 : 0;
    if (k == "Ctrl-Right") shift_ += 16;
  }

 private:
  size_t after(size_t p, int n) const {
    for (; n > 0 && p < f_.size(); --n) {
      size_t lf = f_.find('\n', p);
      p = lf == std::string::npos ? f_.size() : lf + 1;
    }
    return p;
  }
  size_t pageEnd() const { return after(top_, height_); }
  size_t linesAfter(size_t p) const {
    return static_cast<size_t>(std::count(f_.begin() + static_cast<long>(p), f_.end(), '\n'));
  }
  // The start of the line n lines before the one at p (p at a line start or the end).
  size_t back(size_t p, int n) const {
    for (int seen = 0; p > 0;) {
      size_t lf = f_.rfind('\n', p - 1);
      if (lf == std::string::npos) return 0;
      if (++seen == n + 1) return lf + 1;
      p = lf;
    }
    return 0;
  }

  std::string f_;
  int height_, width_;
  size_t top_ = 0, shift_ = 0;
};

TEST_F(Tview, MovesAcrossWindowsShowTheRowsOfTheWholeFile) {
  const char* names[] = {"Down", "Up", "PgDn", "PgUp", "Home", "End", "Right", "Left", "Ctrl-Right", "Ctrl-Left"};
  const int weights[] = {3, 3, 10, 8, 1, 1, 1, 1, 1, 1};
  std::mt19937 rng(20261223);
  const int rounds = 24;
  long windowsRead = 0;
  for (int round = 0; round < rounds; ++round) {
    // Lines short enough that a page (and the line after it) stays within 16,000 bytes.
    const int height = 1 + static_cast<int>(rng() % 23);
    const int width = 1 + static_cast<int>(rng() % 80);
    const int longest = 1 + static_cast<int>(rng() % 600);
    std::string file;
    const size_t size = 40000 + rng() % 160000;
    while (file.size() < size) {
      const int len = static_cast<int>(rng() % static_cast<unsigned>(longest));
      for (int i = 0; i < len; ++i) {
        const unsigned pick = rng() % 40;
        file += pick == 0 ? '\t' : pick == 1 ? '\r' : static_cast<char>('!' + rng() % 90);
      }
      file += rng() % 3 == 0 ? "\n" : "\r\n";
    }
    if (rng() % 2) file += "tail without a line end";
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    std::vector<KeyPress> script;
    std::vector<std::string> typed;
    while (typed.size() < 500) {  // runs of one key, so the page travels far
      const char* name = names[pick(rng)];
      for (unsigned n = 1 + rng() % 16; n > 0; --n) {
        typed.push_back(name);
        script.push_back(*keyByName(name));
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", page " + std::to_string(height) + "x" + std::to_string(width));
    const Rect rect{25 - height, 80 - width, 24, 79};
    const Counted run = viewCounted(file, rect, script);
    const auto& pages = run.pages;
    windowsRead += run.reads;
    ASSERT_EQ(pages.size(), typed.size() + 1);
    WholeFileModel model(file, height, width);
    ASSERT_EQ(pages[0], model.page()) << "the opening page";
    for (size_t i = 0; i < typed.size(); ++i) {
      model.press(typed[i]);
      ASSERT_EQ(pages[i + 1], model.page()) << "after key " << i << " " << typed[i];
    }
  }
  EXPECT_GT(windowsRead, rounds * 8) << "the scripts move the window often";
}

// A UTF-8 file shows its characters as their CP866 glyphs; CP866 files stay as
// they were; the decision is made once per file and can be forced.
TEST_F(Tview, ShowsUtf8TextAsItsCharacters) {
  struct Case {
    const char* title;
    std::string file;
    TextEncoding encoding;
    std::string expected;  // the first row
  };
  const std::string missing(1, kMissingGlyph);
  const Case cases[] = {
      {"Cyrillic in UTF-8", "Привет, мир\r\n", TextEncoding::kDecide, cp("Привет, мир")},
      {"a CP866 file as before", cp("Привет, мир\r\n"), TextEncoding::kDecide, cp("Привет, мир")},
      {"a character CP866 lacks is marked", "Цена 5 €, №1\r\n", TextEncoding::kDecide,
       cp("Цена 5 ") + missing + cp(", №1")},
      {"a tab after Cyrillic counts characters, not bytes", "Жук\tX\r\n", TextEncoding::kDecide, cp("Жук     X")},
      {"a first window of ASCII alone is read as CP866", std::string(40000, 'a') + "Ж", TextEncoding::kDecide,
       std::string(20, 'a')},
      {"forced CP866 shows the bytes", "Жук\r\n", TextEncoding::kCp866, "\xD0\x96\xD1\x83\xD0\xBA"},
      {"forced UTF-8 marks a malformed byte", cp("Жук") + "\r\n", TextEncoding::kUtf8, missing + missing + missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto pages = view(c.file, {0, 0, 1, 19}, {}, 0, c.encoding);
    EXPECT_EQ(pages.back()[0], row(c.expected, 20));
  }
}

// A character cut by the window's edge (at 16,000 and 32,000 bytes) is never
// shown as the glyphs of its bytes: each row holding the marked line shows it
// whole or up to the cut, and the whole line is seen on the way down.
TEST_F(Tview, ACharacterCutByTheWindowEdgeIsNeverShownAsItsBytes) {
  for (const std::string& ch : {std::string("Ж"), std::string("№")}) {
    for (const int64_t edge : {16000, 32000}) {
      SCOPED_TRACE(ch + " at " + std::to_string(edge));
      std::string file = "Начало\n";  // the first window tells UTF-8
      while (static_cast<int64_t>(file.size()) < edge - 30) file += "filler line of plain text\n";
      file += std::string(static_cast<size_t>(edge - 1 - static_cast<int64_t>(file.size()) - 1), '.') + "x";
      file += ch + "y\n";
      while (file.size() < 48000) file += "filler line of plain text\n";
      std::vector<KeyPress> down(1800, *keyByName("Down"));
      const auto pages = view(file, {0, 0, 4, 79}, down);
      bool seenWhole = false;
      for (const Page& page : pages)
        for (const std::string& r : page) {
          if (r.find(cp("x") + cp(ch)) != std::string::npos) seenWhole = true;
          if (r.find('x') == std::string::npos || r.find("filler") != std::string::npos) continue;
          const std::string shown = r.substr(0, r.find_last_not_of(' ') + 1);
          EXPECT_TRUE(shown.ends_with("x") || shown.ends_with(cp(ch) + "y")) << "[" << shown << "]";
        }
      EXPECT_TRUE(seenWhole);
    }
  }
  // A page that reaches the first window's end (longer than the windows'
  // overlap): its last row stops before the cut character.
  std::string file = "Ж\n";
  for (int i = 0; i < 23; ++i) file += std::string(1390, 'a') + "\n";
  file += std::string(32000 - 1 - file.size(), '.') + "Ж-\n";
  file += std::string(20000, 'b') + "\n";
  const auto pages = view(file, {0, 0, 24, 79}, {});
  const std::string dots(static_cast<size_t>(32000 - 1 - file.find("..")), '.');
  ASSERT_LT(dots.size(), 79u);
  EXPECT_EQ(pages[0][24], row(dots, 80)) << "the cut character is not drawn";
}

}  // namespace
}  // namespace quern::test
