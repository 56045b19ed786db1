// The screen as a picture: an SVG of the 80x25 cells in their 16 colours.
#pragma once

#include <string>

#include "platform/console/console.h"

namespace quern::demo {

// Each cell is 10 x 20 units. Backgrounds are runs of rectangles per row; text
// glyphs sit in <text> runs with one x position per glyph, so the font's own
// advance never shifts a column; frame, block and shade characters are shapes
// (one <path id="uXXXX"> per glyph, placed with <use>) that reach the cell's
// edges, so neighbouring cells join without gaps. A visible cursor is an
// underline (class "cursor") in the colour of its cell's text.
std::string screenSvg(const Console& console);

}  // namespace quern::demo
