/*
 * Rebuilds the 80 by 25 text screen from SVG text, taking a cell as 10 units wide and 20 high.
 * parsePicture goes line by line and chooses by the tag a line starts with, so an element has to
 * begin its own line. Rectangles give backgrounds and the cursor, while text and use elements give
 * glyphs and their colours, all in one Picture. Odd geometry is reported as a test failure during
 * parsing, whereas a colour outside the palette just sets a flag for the caller. pictureRow and
 * pictureText turn the cells back into UTF-8.
 */
#include "picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/core/cp866.h"

namespace quern::test {

const std::array<const char*, 16> kPalette = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                              "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                              "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
namespace {
// The match is exact, so lower-case hex digits count as unknown and give -1.
int colourIndex(const std::string& hex) {
  for (int i = 0; i < 16; ++i)
    if (hex == kPalette[i]) return i;
  return -1;
}

std::vector<char32_t> codePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    // The mask keeps the lead byte's payload: for D0 96 the length is 2, 0xD0 & 0x1F is 0x10, and
    // the next byte makes it 0x416, "Ж".
    char32_t v = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) v = (v << 6) | (utf8[i + k] & 0x3F);
    out.push_back(v);
    i += len;
  }
  return out;
}

std::string unescape(std::string s) {
  // The ampersand comes last, so "&amp;lt;" ends as the text "&lt;" and is not unescaped twice.
  for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
  }
  return s;
}

std::string attribute(const std::string& element, const std::string& name) {
  std::smatch m;
  // The leading white space keeps a short name such as "x" from matching the tail of a longer one.
  // A missing attribute gives "", on which std::stoi throws.
  if (!std::regex_search(element, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) return "";
  return m[1];
}

}  // namespace

Picture parsePicture(const std::string& svg) {
  Picture p;
  std::smatch m;
  if (std::regex_search(svg, m, std::regex("<svg [^>]*"))) {
    p.width = attribute(m[0], "width");
    p.height = attribute(m[0], "height");
  }
  auto colour = [&](const std::string& hex) {
    int i = colourIndex(hex);
    if (i < 0) p.unknownColour = true;
    return i;
  };
  std::istringstream lines(svg);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("<path ")) {
      p.shapes[attribute(line, "id")] = attribute(line, "d");
    } else if (line.starts_with("<rect class=\"cursor\"")) {
      p.cursor = {std::stoi(attribute(line, "y")) / 20, std::stoi(attribute(line, "x")) / 10};
      p.cursorColour = colour(attribute(line, "fill"));
    } else if (line.starts_with("<rect ")) {
      int row = std::stoi(attribute(line, "y")) / 20, x = std::stoi(attribute(line, "x"));
      EXPECT_EQ(attribute(line, "height"), "20") << line;
      // With x 100 and width 350 this fills columns 10 to 44.
      for (int c = x / 10; c < (x + std::stoi(attribute(line, "width"))) / 10; ++c)
        p.cells[row][c].bg = colour(attribute(line, "fill"));
    } else if (line.starts_with("<text ")) {
      // The text's y is a baseline 15 units below the top of its cell: 115 gives row 5.
      int row = (std::stoi(attribute(line, "y")) - 15) / 20;
      std::istringstream xs(attribute(line, "x"));
      size_t open = line.find('>'), close = line.rfind("</text>");
      std::vector<char32_t> glyphs = codePoints(unescape(line.substr(open + 1, close - open - 1)));
      for (char32_t g : glyphs) {
        // Stays -1 when the positions run out before the glyphs, and -1 % 10 is not 0, so the
        // check below fails.
        int x = -1;
        xs >> x;
        EXPECT_EQ(x % 10, 0) << line;
        // A space uses up its position but leaves the cell blank, with fg at -1.
        if (g == ' ') continue;
        p.cells[row][x / 10].glyph = g;
        p.cells[row][x / 10].fg = colour(attribute(line, "fill"));
      }
      EXPECT_FALSE(xs >> std::ws && !xs.eof()) << "more positions than glyphs: " << line;
    } else if (line.starts_with("<use ")) {
      std::string id = attribute(line, "xlink:href").substr(1);
      auto& cell = p.cells[std::stoi(attribute(line, "y")) / 20][std::stoi(attribute(line, "x")) / 10];
      // The first substr dropped the "#", this one drops the one character before the hex digits,
      // so digits 2588 give U+2588.
      cell.glyph = static_cast<char32_t>(std::stoul(id.substr(1), nullptr, 16));
      cell.fg = colour(attribute(line, "fill"));
    }
  }
  return p;
}

std::string pictureRow(const Picture& p, int r) {
  std::string s;
  for (const auto& cell : p.cells[r]) s += encodeUtf8(cell.glyph);
  return s;
}

std::string pictureText(const Picture& p) {
  std::string out;
  for (int r = 0; r < 25; ++r) out += pictureRow(p, r) + "\n";
  return out;
}

}  // namespace quern::test
