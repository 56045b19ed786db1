#include "platform/ui/memoview.h"

#include <algorithm>

#include "platform/script/routines.h"

namespace quern {
namespace {

constexpr long kMemoTab = 4;

// One text line, tabs expanded, broken into display lines of `length`.
void breakLine(std::string_view line, long length, std::vector<std::string>& out) {
  std::string expanded;
  for (char c : line) {
    if (c == '\t') {
      expanded.append(static_cast<size_t>(kMemoTab - static_cast<long>(expanded.size()) % kMemoTab), ' ');
    } else {
      expanded += c;
    }
  }
  const auto width = static_cast<size_t>(length);
  std::string_view rest = expanded;
  bool broken = false;
  while (rest.size() > width) {
    broken = true;
    size_t cut = rest.substr(0, width + 1).find_last_of(' ');
    size_t next = cut;
    if (cut == std::string_view::npos || cut == 0) {
      cut = next = width;  // a word longer than the line is cut
    } else {
      while (cut > 0 && rest[cut - 1] == ' ') --cut;
      while (next < rest.size() && rest[next] == ' ') ++next;
    }
    out.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(next);
  }
  if (!rest.empty() || !broken) out.emplace_back(rest);
}

}  // namespace

std::vector<std::string> memoDisplayLines(std::string_view text, long length) {
  std::vector<std::string> out;
  if (length < 1) return out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      breakLine(text.substr(start), length, out);
      break;
    }
    breakLine(text.substr(start, end - start), length, out);
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

void viewMemo(Console& console, Keyboard& keyboard, std::string_view text, int top, int left, int bottom, int right,
              long lineLength, const Value& userRoutine) {
  const std::vector<std::string> lines = memoDisplayLines(text, lineLength);
  const long height = std::max(bottom - top + 1, 0);
  const long width = std::max(right - left + 1, 0);
  const long count = static_cast<long>(lines.size());
  const long lastTop = std::max(count - height, 0L);
  const long lastCol = std::max(lineLength - width, 0L);
  const uint8_t attr = console.colors().standard();
  long first = 0, col = 0;  // the line at the top (from 0) and the column at the left
  for (;;) {
    for (long r = 0; r < height; ++r) {
      const std::string* line = first + r < count ? &lines[static_cast<size_t>(first + r)] : nullptr;
      for (long c = 0; c < width; ++c) {
        const size_t at = static_cast<size_t>(col + c);
        const char ch = line != nullptr && at < line->size() ? (*line)[at] : ' ';
        console.cells().put(top + static_cast<int>(r), left + static_cast<int>(c), ch, attr);
      }
    }
    console.setCursor(top, left);
    const int k = keyboard.wait();
    const bool known = k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn || k == key::kHome ||
                       k == key::kEnd || k == key::kLeft || k == key::kRight || k == key::kEsc;
    if (!userRoutine.isNil()) {
      const Value answer = callRoutine(userRoutine,
                                       {Value::fixed(known ? kMemoKnownKey : kMemoOtherKey), Value::fixed(static_cast<double>(first + 1)),
                                        Value::fixed(static_cast<double>(col))},
                                       "MEMOVIEW");
      const int said = answer.isNumber() ? static_cast<int>(answer.num()) : 0;
      if (said == kMemoLeave) return;
      if (said == kMemoIgnore) continue;
    }
    switch (k) {
      case key::kEsc:
        return;
      case key::kUp:
        first = std::max(first - 1, 0L);
        break;
      case key::kDown:
        first = std::min(first + 1, lastTop);
        break;
      case key::kPgUp:
        first = std::max(first - height, 0L);
        break;
      case key::kPgDn:
        first = std::min(first + height, lastTop);
        break;
      case key::kHome:
        first = col = 0;
        break;
      case key::kEnd:
        first = lastTop;
        break;
      case key::kLeft:
        col = std::max(col - 1, 0L);
        break;
      case key::kRight:
        col = std::min(col + 1, lastCol);
        break;
      default:
        break;
    }
  }
}

}  // namespace quern
