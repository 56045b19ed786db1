/*
 * Draws framed windows with shadows on the text console and recolours rectangles. SHADOW, PAINT
 * and CFILL all end in storeAttr, which turns a corner and a size into one attribute fill. WINDOW
 * draws its boxes and shadow first and the title last, because the title lies on the frame's top
 * row.
 */
#include "windows/windows.h"

#include <algorithm>

#include "platform/console/console.h"
#include "platform/console/screen_area.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "strings/strings.h"

namespace quern {
namespace {

struct ColourParts {
  std::string standardForeground;
  std::string enhancedPair;  // "FG/BG", or empty when the setting has one pair
};

// The standard foreground and the enhanced pair of a colour setting.
ColourParts splitColour(std::string_view colour) {
  // "W+/B,N/W,N" gives "W+" and "N/W"; without a slash the foreground stays empty.
  ColourParts parts;
  std::string_view c = colour;
  if (size_t slash = c.find('/'); slash != std::string_view::npos)
    parts.standardForeground = std::string(c.substr(0, slash));
  if (size_t comma = c.find(','); comma != std::string_view::npos) {
    std::string_view rest = c.substr(comma + 1);
    parts.enhancedPair = std::string(rest.substr(0, rest.find(',')));
  }
  return parts;
}

}  // namespace

std::string centredField(std::string_view text, int width) {
  if (width <= 0) return "";
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<size_t>(width)));
  // Integer division puts the odd blank on the right: "ABC" in width 6 gets one blank before and
  // two after.
  int before = (width - static_cast<int>(text.size())) / 2;
  return padRight(std::string(static_cast<size_t>(before), ' ') + std::string(text), width);
}

void storeAttr(int top, int left, int height, int width, uint8_t attr) {
  // PAINT relies on this test: rows 5 to 3 arrive as height -1 and nothing is stored.
  if (height <= 0 || width <= 0) return;
  console().fillAttr(top, left, top + height - 1, left + width - 1, attr);
}

std::string cfillRecord(int top, int left, int height, int width, uint8_t attr) {
  std::string rec(5, '\0');
  // Position bytes are one-based, sizes are not: row 1, column 0, height 1, width 80 begins 2, 1,
  // 1, 80. CFILL takes the 1 off again.
  rec[0] = static_cast<char>(top + 1);
  rec[1] = static_cast<char>(left + 1);
  rec[2] = static_cast<char>(height);
  rec[3] = static_cast<char>(width);
  rec[4] = static_cast<char>(attr);
  return rec;
}

void CFILL(std::string_view rect) {
  QUERN_ROUTINE("CFILL");
  if (rect.size() < 5) return;
  // Plain char may be signed, so without this cast bytes from 80h up could turn negative.
  auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(rect[i])); };
  storeAttr(byte(0) - 1, byte(1) - 1, byte(2), byte(3), static_cast<uint8_t>(byte(4)));
}

void SHADOW(int top, int left, int bottom, int right) {
  QUERN_ROUTINE("SHADOW");
  // For the box 2, 5, 7, 41 this covers rows 3 to 8 in columns 42 and 43; the strip below covers
  // row 8, columns 7 to 43.
  storeAttr(top + 1, right + 1, bottom - top + 1, 2, kShadowAttr);
  storeAttr(bottom + 1, left + 2, 1, right - left + 1, kShadowAttr);
}

void PAINT(int top, int left, int bottom, int right, std::string_view colour) {
  QUERN_ROUTINE("PAINT");
  // The rectangle is clipped here rather than packed into CFILL's bytes, where
  // a negative or reversed size would wrap round to a large one.
  storeAttr(top, left, bottom - top + 1, right - left + 1, static_cast<uint8_t>(COLORNUM(colour)));
}

void WINDOW(int top, int left, int bottom, int right, std::optional<std::string> title,
            std::optional<std::string> winType, std::optional<std::string> colour) {
  QUERN_ROUTINE("WINDOW");
  Console& con = console();
  // Only a missing type defaults to "ME"; an empty string selects the alternative window.
  const std::string type = upper(winType.value_or("ME"));
  const std::string caption = title ? allTrim(*title) : "";
  const ColourParts parts = splitColour(colour.value_or(con.colourText()));
  const int width = right - left + 1;

  if (type == "ME") {
    // The blank box is one column wider on each side, so it must come before the frame, which it
    // would otherwise erase.
    con.box(top, left - 2, bottom, right + 2, "         ");
    con.box(top, left - 1, bottom, right + 1, kStandardFrame);
    SHADOW(top, left - 2, bottom, right + 2);
  } else {
    con.box(top, left - 1, bottom, right + 1, kAlternativeFrame);
    SHADOW(top, left - 1, bottom, right + 1);
    writeClipped(con, top, left - 1, kAlternativeMark, ColourSetting::parsePair(parts.standardForeground + "/N"));
  }

  // A setting of one pair has no enhanced pair: the title keeps the frame's colour.
  const uint8_t titleAttr =
      parts.enhancedPair.empty() ? con.colours().standard() : ColourSetting::parsePair(parts.enhancedPair);
  if (type == "ME") {
    // With left 6 and right 40 the width is 35, so a five-byte caption starts at column 21.
    writeClipped(con, top, left + (width - static_cast<int>(caption.size())) / 2, caption, titleAttr);
  } else {
    // The padded field is written whole, so the title colour also covers the blanks around the
    // caption.
    writeClipped(con, top, left + 1, centredField(caption, width), titleAttr);
  }
}

}  // namespace quern
