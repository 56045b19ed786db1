// Framed windows with their shadows, and recolouring of screen rectangles:
// WINDOW, SHADOW and PAINT of module SCREEN, and CFILL, the attribute store
// under them. The screen is the program's console; every cell that a window,
// shadow or fill would put past an edge of the 80x25 screen is left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"

namespace quern {

// The standard window's frame: single lines top and left, double right and bottom.
inline constexpr std::string_view kStandardFrame = "\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3";
// The alternative window's frame bytes, its blank fill, and its corner mark.
inline constexpr std::string_view kAlternativeFrame = "\xD0\xD2\xCA\xCB\xD7\xDD\xDE\x01 ";
inline constexpr std::string_view kAlternativeMark = "\xCE\x02";
inline constexpr uint8_t kShadowAttr = 0x07;

// A window whose frame edges stand on rows `top` and `bottom` and on columns
// `left` - 1 and `right` + 1; text goes on rows top + 1 to bottom - 1, columns
// left to right. The area and frame take the current standard colour; `colour`
// (default: the current setting) gives the title its enhanced pair. `winType`
// "ME" (any letter case; the default) is the standard window, anything else
// the alternative one. The colour setting is left as it was; the cursor ends
// behind the title.
// \args `top`, `left`, `bottom`, `right`; `title`; `wintype`; `colour`
// \value nothing (NIL by name)
// \reads none
// \usage `WINDOW(2, 6, 7, 40, "Склад")`
void WINDOW(int top, int left, int bottom, int right, std::optional<std::string> title = std::nullopt,
            std::optional<std::string> winType = std::nullopt, std::optional<std::string> colour = std::nullopt);

// The shadow of a box with this outer rectangle: attribute 07h one row down
// and two columns right of it, characters unchanged.
// \args `top`, `left`, `bottom`, `right`
// \value nothing (NIL by name)
// \reads none
// \usage `SHADOW(2, 5, 7, 41)`
void SHADOW(int top, int left, int bottom, int right);

// Recolours the rectangle (inclusive) with the attribute of one colour pair.
// A reversed rectangle recolours nothing.
// \args `top`, `left`, `bottom`, `right`; `colour`, one pair such as "W+/B"
// \value nothing (NIL by name)
// \reads none
// \usage `PAINT(0, 0, 0, 79, "N/W")`
void PAINT(int top, int left, int bottom, int right, std::string_view colour);

// The attribute store: five bytes, top row + 1, left column + 1, height, width,
// attribute. Only attribute bytes change. A zero height or width, or a string
// shorter than five bytes, stores nothing.
// \args `record` (`rect` here), the five bytes
// \value nothing (NIL by name)
// \reads none
// \usage `quern::CFILL(quern::cfillRecord(1, 0, 1, 80, 0x70))`, row 1 black on grey
void CFILL(std::string_view rect);

// The five-byte record of CFILL for a rectangle on the screen.
std::string cfillRecord(int top, int left, int height, int width, uint8_t attr);

// Stores `attr` into the cells of a rectangle given by its corner and size,
// leaving out every cell off the screen.
void storeAttr(int top, int left, int height, int width, uint8_t attr);

// `text` centred in a field of `width` blanks, the odd blank on the right;
// cut to the width when longer.
std::string centredField(std::string_view text, int width);

// WINDOW, SHADOW and PAINT (module SCREEN) and CFILL for callers by name.
void registerWindowRoutines(RoutineTable& table);

}  // namespace quern
