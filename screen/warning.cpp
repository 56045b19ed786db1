// The warning box: lines of text and, when asked, answers to choose from.
#include <algorithm>

#include "menus/menus.h"
#include "platform/console/console.h"
#include "platform/console/keep_screen.h"
#include "platform/console/screen_area.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace quern {

// Splits the message at each semicolon. "a;;b" gives "a", an empty line and "b". A semicolon at
// the very end adds no empty line, and an empty message gives no lines.
std::vector<std::string> warningLines(std::string_view message) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < message.size()) {
    size_t semicolon = message.find(';', start);
    if (semicolon == std::string_view::npos) semicolon = message.size();
    lines.emplace_back(message.substr(start, semicolon - start));
    start = semicolon + 1;
  }
  return lines;
}

int WARNING(std::string_view message, const std::vector<std::string>& answers, std::optional<std::string> colour,
            std::optional<int> top, std::optional<int> left, std::optional<std::string> winType) {
  QUERN_ROUTINE("WARNING");
  Console& con = console();
  KeepScreen keep(con);
  int result = 0;

  const std::vector<std::string> lines = warningLines(message);
  int width = 0;
  for (const std::string& l : lines) width = std::max(width, static_cast<int>(l.size()));
  int height = static_cast<int>(lines.size());
  int answersWidth = 0;
  // Each answer takes one extra column as the gap after it, the last one included.
  for (const std::string& a : answers) answersWidth += static_cast<int>(a.size()) + 1;
  if (!answers.empty()) {
    // One blank row and one row for the answers, which share a single line.
    height += 2;
    width = std::max(width, answersWidth);
  }
  // Half the height above row 12 and half the width left of column 39, so a 20-wide text gives x =
  // 29.
  const int y = top.value_or(12 - height / 2);
  const int x = left.value_or(39 - width / 2);

  if (colour) con.setColour(*colour);
  WINDOW(y, x - 1, y + height + 1, x + width + 1, std::nullopt, winType.value_or("ME"));
  for (size_t i = 0; i < lines.size(); ++i)
    writeClipped(con, y + 1 + static_cast<int>(i), x + 1, centredField(lines[i], width));

  if (!answers.empty()) {
    std::vector<Prompt> prompts;
    const int row = y + static_cast<int>(lines.size()) + 2;
    // The answers are centred as a group. With x = 29, width 20, "Yes" and "No" take 4 + 3 = 7
    // columns, so they start at 29 + 10 - 3 = 36 and at 40.
    int col = x + width / 2 - answersWidth / 2;
    for (const std::string& a : answers) {
      prompts.push_back(Prompt{a, row, col});
      col += static_cast<int>(a.size()) + 1;
    }
    result = PROMPTMENU(prompts, 1);
  } else {
    keep.leaveDrawn();  // a box without answers stays for the caller to read
  }
  return result;
}

}  // namespace quern
