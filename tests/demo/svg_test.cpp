// quern-demo --svg: the picture of the final screen, read back cell by cell and
// compared with the screen and attributes the program prints for the same run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "picture.h"
#include "platform/core/cp866.h"
#include "run.h"
#include "tests/support/temp_dir.h"

namespace quern::test {
namespace {

std::vector<std::string> section(const std::string& out, const std::string& name) {
  std::vector<std::string> rows;
  size_t at = out.find("--- " + name + "\n");
  if (at == std::string::npos) return rows;
  std::istringstream in(out.substr(at + name.size() + 5));
  for (std::string line; rows.size() < 25 && std::getline(in, line);) rows.push_back(line);
  return rows;
}

class Svg : public ::testing::Test {
 protected:
  // Runs the expression headless; returns the program's output and the picture.
  std::pair<Outcome, Picture> draw(const std::string& expr, std::vector<std::string> more = {}) {
    std::string file = dir_.file("screen.svg");
    std::vector<std::string> args{"--headless", "--svg", file, "--screen", "--attrs"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(expr);
    Outcome r = demo(args);
    std::ifstream in(file, std::ios::binary);
    svg_.assign(std::istreambuf_iterator<char>(in), {});
    return {r, parsePicture(svg_)};
  }

  // Every cell of the picture against the program's own rows and attributes:
  // the glyph, the background, and the text colour where a glyph is drawn.
  void expectSameAsScreen(const Outcome& r, const Picture& p) {
    auto screen = section(r.out, "screen"), attrs = section(r.out, "attrs");
    ASSERT_EQ(screen.size(), 25u) << r.out << r.err;
    ASSERT_EQ(attrs.size(), 25u);
    EXPECT_FALSE(p.unknownColour) << svg_;
    for (int row = 0; row < 25; ++row) {
      EXPECT_EQ(pictureRow(p, row), screen[row]) << "row " << row;
      for (int c = 0; c < 80; ++c) {
        int attr = std::stoi(attrs[row].substr(c * 2, 2), nullptr, 16);
        const auto& cell = p.cells[row][c];
        EXPECT_EQ(cell.bg, attr >> 4) << "background at " << row << "," << c;
        if (cell.glyph != ' ') {
          EXPECT_EQ(cell.fg, attr & 15) << "colour at " << row << "," << c;
        }
      }
    }
  }

  test::TempDir dir_;
  std::string svg_;
};

TEST_F(Svg, EveryCellOfAScreenComesBackWithItsGlyphAndColours) {
  struct Case {
    const char* what;
    std::string expr;
  } cases[] = {
      {"text, Cyrillic and XML's own characters",
       "SETCOLOR(\"GR+/B\"); SAYAT(2, 5, \"Привет, <мир> & 'все'\"); SETCOLOR(\"W/N\"); SAYAT(24, 70, \"конец  "
       "ряда\")"},
      {"frames, blocks and shades joined with text",
       "SETCOLOR(\"W+/R\"); SAYAT(4, 4, \"╔═╤╗┌─┬┐╓╥╖╒╤╕\"); SAYAT(5, 4, \"╟─┼╢├─┼┤╟╫╢╞╪╡ a\"); "
       "SAYAT(6, 4, \"╚═╧╝└─┴┘╙╨╜╘╧╛\"); SETCOLOR(\"N/W\"); SAYAT(8, 0, \"░▒▓█▀▄▌▐■x█y\")"},
      {"control glyphs and the top half of the code page", "SAYAT(0, 0, \"☺▼⌂ЁёЎў°∙·√№¤■\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [r, p] = draw(c.expr);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(p.width, "800");
    EXPECT_EQ(p.height, "500");
    expectSameAsScreen(r, p);
  }
}

TEST_F(Svg, AllSixteenTextColoursOnAllSixteenBackgrounds) {
  const char* names[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  std::string expr;
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      std::string pair = std::string(names[fg & 7]) + (fg & 8 ? "+" : "") + "/" + names[bg & 7] + (bg & 8 ? "*" : "");
      expr += "SETCOLOR(\"" + pair + "\"); SAYAT(" + std::to_string(bg) + ", " + std::to_string(fg * 2) + ", \"Ж\"); ";
    }
  auto [r, p] = draw(expr + "0");
  ASSERT_EQ(r.code, 0) << r.err;
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      const auto& cell = p.cells[bg][fg * 2];
      EXPECT_EQ(cell.glyph, U'Ж');
      EXPECT_EQ(cell.fg, fg) << kPalette[fg] << " on " << kPalette[bg];
      EXPECT_EQ(cell.bg, bg) << kPalette[fg] << " on " << kPalette[bg];
    }
  expectSameAsScreen(r, p);
  // The picture is well-formed XML, as a viewer needs it.
  dir_.write("check.svg", svg_);
  Outcome xml = run({"/usr/bin/python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])",
                     dir_.file("check.svg")});
  EXPECT_EQ(xml.code, 0) << xml.err;
}

TEST_F(Svg, TheCursorIsAnUnderlineInItsCellsColourAfterScriptedKeys) {
  // The cursor ends on a yellow "y" while the colour setting is grey.
  auto [r, p] = draw("SETCOLOR(\"GR+/B\"); SAYAT(9, 3, \"xy\"); INKEY(0); SETCOLOR(\"W/N\"); SAYAT(9, 3, \"x\")",
                     {"--keys", "x"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pictureRow(p, 9).substr(0, 5), "   xy");
  ASSERT_TRUE(p.cursor);
  EXPECT_EQ(*p.cursor, std::make_pair(9, 4));
  EXPECT_NE(r.out.find("--- cursor 9 4 on"), std::string::npos);
  EXPECT_EQ(p.cursorColour, 14);
  expectSameAsScreen(r, p);
}

TEST_F(Svg, WithKeysThePictureIsTheScreenTheKeysLedToWhenTheProgramWaitsForMore) {
  const std::string expr = "SAYAT(1, 1, \"a\"); INKEY(0); SAYAT(1, 1, \"b\"); INKEY(0); SAYAT(1, 1, \"c\")";
  struct Case {
    std::vector<std::string> keys;
    std::string pictured;  // row 1 from column 1
  } cases[] = {
      {{"--keys", "x"}, "b"},    // the second wait is the first beyond the list
      {{"--keys", "x,y"}, "c"},  // no wait beyond the list: the end of the run
      {{}, "c"},                 // no list: the end of the run
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.empty() ? "no keys" : c.keys[1]);
    auto [r, p] = draw(expr, c.keys);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pictureRow(p, 1).substr(1, 1), c.pictured);
    EXPECT_EQ(section(r.out, "screen").at(1).substr(1, 1), "c") << "the run itself goes on to its end";
  }
}

// The rectangles of a shape's path ("M x y h w v h h -w z" pieces).
struct Box {
  double x0, y0, x1, y1;
};
std::vector<Box> boxes(const std::string& d) {
  std::vector<Box> out;
  std::regex piece("M([-0-9.]+) ([-0-9.]+)h([-0-9.]+)v([-0-9.]+)h[-0-9.]+z");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), piece); it != std::sregex_iterator(); ++it) {
    double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    out.push_back({x, y, x + std::stod((*it)[3]), y + std::stod((*it)[4])});
  }
  return out;
}

// Where a shape meets one edge of its cell: the spans along that edge.
std::vector<std::pair<double, double>> contacts(const std::vector<Box>& shape, char edge) {
  std::vector<std::pair<double, double>> spans;
  for (const Box& b : shape) {
    if (edge == 'L' && b.x0 == 0) spans.push_back({b.y0, b.y1});
    if (edge == 'R' && b.x1 == 10) spans.push_back({b.y0, b.y1});
    if (edge == 'T' && b.y0 == 0) spans.push_back({b.x0, b.x1});
    if (edge == 'B' && b.y1 == 20) spans.push_back({b.x0, b.x1});
  }
  std::sort(spans.begin(), spans.end());
  return spans;
}

TEST_F(Svg, FrameCharactersReachTheCellEdgesWhereTheirLinesGoSoNeighboursJoin) {
  // Every frame character of the code page, drawn as a shape.
  auto [r, p] = draw("SAYAT(0, 0, \"│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌\")");
  ASSERT_EQ(r.code, 0) << r.err;
  expectSameAsScreen(r, p);

  // A line that leaves a cell meets its neighbour's line at the same place: an
  // edge shows either nothing, the single line or the double line of ─ and ═.
  auto shapeOf = [&](char32_t g) {
    char id[16];
    std::snprintf(id, sizeof id, "u%04X", static_cast<unsigned>(g));
    return boxes(p.shapes[id]);
  };
  const auto single = contacts(shapeOf(U'─'), 'L'), twin = contacts(shapeOf(U'═'), 'L');
  const auto singleUp = contacts(shapeOf(U'│'), 'T'), twinUp = contacts(shapeOf(U'║'), 'T');
  ASSERT_EQ(single.size(), 1u);
  ASSERT_EQ(twin.size(), 2u);
  // Arms: up, right, down, left; 0 none, 1 single, 2 double.
  struct Case {
    char32_t glyph;
    int arms[4];
  } cases[] = {
      {U'─', {0, 1, 0, 1}}, {U'│', {1, 0, 1, 0}}, {U'┌', {0, 1, 1, 0}}, {U'┼', {1, 1, 1, 1}}, {U'╔', {0, 2, 2, 0}},
      {U'╝', {2, 0, 0, 2}}, {U'╬', {2, 2, 2, 2}}, {U'╒', {0, 2, 1, 0}}, {U'╖', {0, 0, 2, 1}}, {U'╟', {2, 1, 2, 0}},
      {U'╡', {1, 0, 1, 2}}, {U'╤', {0, 2, 1, 2}}, {U'╨', {2, 1, 0, 1}}, {U'╪', {1, 2, 1, 2}}, {U'╫', {2, 1, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(encodeUtf8(c.glyph));
    auto shape = shapeOf(c.glyph);
    ASSERT_FALSE(shape.empty());
    const std::vector<std::pair<double, double>> none;
    EXPECT_EQ(contacts(shape, 'T'), c.arms[0] == 0 ? none : c.arms[0] == 1 ? singleUp : twinUp);
    EXPECT_EQ(contacts(shape, 'R'), c.arms[1] == 0 ? none : c.arms[1] == 1 ? single : twin);
    EXPECT_EQ(contacts(shape, 'B'), c.arms[2] == 0 ? none : c.arms[2] == 1 ? singleUp : twinUp);
    EXPECT_EQ(contacts(shape, 'L'), c.arms[3] == 0 ? none : c.arms[3] == 1 ? single : twin);
  }
  // Every shape stays inside its cell.
  for (const auto& [id, d] : p.shapes)
    for (const Box& b : boxes(d)) EXPECT_TRUE(b.x0 >= 0 && b.x1 <= 10 && b.y0 >= 0 && b.y1 <= 20) << id;
}

TEST_F(Svg, AFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
  std::string blocked = dir_.file("no-such-folder/x.svg");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"--headless", "--svg", blocked, "SAYAT(0, 0, \"x\")"}},
      {{"--headless", "SAYAT(0, 0, \"x\")", "--svg"}},
  };
  for (const auto& c : cases) {
    Outcome r = demo(c.args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("svg"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing evaluated";
  }
  EXPECT_FALSE(std::filesystem::exists(blocked));
}

// What is no regular file is refused at once: a FIFO nobody reads would block
// the run for ever, and a device is no picture.
TEST_F(Svg, OnlyARegularFileTakesThePicture) {
  const std::string fifo = dir_.file("pipe.svg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {fifo, std::string("/dev/null")}) {
    Outcome r = run({QUERN_DEMO, "--headless", "--svg", target, "1"}, "", 10);
    EXPECT_EQ(r.code, 2) << target << r.err;
    EXPECT_EQ(r.err, "quern-demo: cannot write " + target + "\n");
    EXPECT_LT(r.seconds, 2.0);
  }
}

}  // namespace
}  // namespace quern::test
