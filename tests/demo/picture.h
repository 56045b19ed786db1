// Reads back a picture that quern-demo --svg wrote: each cell's glyph, text
// colour and background, the cursor and the shapes, as the tests check them.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace quern::test {

// The text screen's colours as a person knows them (CGA), attribute order.
extern const std::array<const char*, 16> kPalette;

struct Picture {
  struct Cell {
    char32_t glyph = ' ';
    int fg = -1;  // palette index of a drawn glyph, -1 for a blank cell
    int bg = -1;
  };
  std::array<std::array<Cell, 80>, 25> cells;
  std::optional<std::pair<int, int>> cursor;
  int cursorColour = -1;
  std::map<std::string, std::string> shapes;  // id -> path
  std::string width, height;
  bool unknownColour = false;
};

Picture parsePicture(const std::string& svg);
// Row r as UTF-8, blank cells as spaces.
std::string pictureRow(const Picture& p, int r);
// All 25 rows, one per line.
std::string pictureText(const Picture& p);

}  // namespace quern::test
