/*
 * Shows a modal message box on the console and returns the index of the choice picked by keyboard.
 * The message is cut into lines, the box is sized from lines and choices, and key reading and
 * redrawing alternate until something is picked; then the screen and cursor are put back. For an
 * error, the choices depend on what it allows, and the index is mapped to the answer the error
 * handling gets.
 */
#include "platform/console/alert.h"

#include <algorithm>

#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {
namespace {

constexpr int kMaxLine = 66;                                     // the box stays inside the screen with its margins
const char* const kFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";  // double lines, blank inside

// Splits the message at ';' and wraps each line at the last space that fits.
std::vector<std::string> messageLines(std::string_view message) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t semi = message.find(';', start);
    std::string line =
        allTrim(message.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    while (static_cast<int>(line.size()) > kMaxLine) {
      // The search includes index 66, so a space right after 66 characters still lets all of them
      // stay on the line.
      size_t cut = line.rfind(' ', kMaxLine);
      // A word longer than the line is cut hard, so every pass shortens the line and the loop
      // ends.
      if (cut == std::string::npos || cut == 0) cut = kMaxLine;
      lines.push_back(trimRight(line.substr(0, cut)));
      line = trimLeft(line.substr(cut));
    }
    // An empty piece still makes a line: "a;;b" gives three, the middle one blank.
    lines.push_back(line);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return lines;
}

struct Layout {
  int top, left, bottom, right;
  int buttonsRow;
  std::vector<int> buttonCols;
};

Layout layout(const std::vector<std::string>& lines, const std::vector<std::string>& choices) {
  int textWidth = 0;
  for (const auto& l : lines) textWidth = std::max(textWidth, static_cast<int>(l.size()));
  int buttonsWidth = 0;
  for (const auto& c : choices) buttonsWidth += static_cast<int>(c.size()) + 2;
  // Each choice has a blank on both sides and two columns before the next: lengths 9, 9 and 10
  // take 11 + 11 + 12 + 4 = 38.
  buttonsWidth += 2 * (static_cast<int>(choices.size()) - 1);
  int inner = std::min(std::max(textWidth, buttonsWidth) + 4, CellBuffer::kCols - 4);
  int height = static_cast<int>(lines.size()) + 6;  // frame, blank, lines, blank, choices, blank, frame
  Layout l;
  l.left = (CellBuffer::kCols - (inner + 2)) / 2;
  l.right = l.left + inner + 1;
  l.top = std::max(0, (CellBuffer::kRows - height) / 2);
  // A message too tall for the screen has its box cut here; draw then drops the lines that no
  // longer fit.
  l.bottom = std::min(Console::kMaxRow, l.top + height - 1);
  l.buttonsRow = l.bottom - 2;
  int col = l.left + 1 + (inner - buttonsWidth) / 2;
  for (const auto& c : choices) {
    l.buttonCols.push_back(col);
    // The choice's two blanks plus the gap of two.
    col += static_cast<int>(c.size()) + 4;
  }
  return l;
}

void draw(Console& con, const Layout& l, const std::vector<std::string>& lines, const std::vector<std::string>& choices,
          size_t selected) {
  con.box(l.top, l.left, l.bottom, l.right, kFrame, kAlertAttr);
  int inner = l.right - l.left - 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    int row = l.top + 2 + static_cast<int>(i);
    // Keeps the row above the choices blank.
    if (row >= l.buttonsRow - 1) break;
    std::string line = left(lines[i], inner);
    con.writeAt(row, l.left + 1 + (inner - static_cast<int>(line.size())) / 2, line, kAlertAttr);
  }
  for (size_t i = 0; i < choices.size(); ++i)
    con.writeAt(l.buttonsRow, l.buttonCols[i], " " + choices[i] + " ", i == selected ? kAlertChoiceAttr : kAlertAttr);
}

}  // namespace

size_t alertBox(std::string_view message, const std::vector<std::string>& choices, Console& con, Keyboard& keys) {
  // With no choices the loop below could not end, since picked would always equal the size.
  if (choices.empty()) return 0;
  const auto lines = messageLines(message);
  const Layout l = layout(lines, choices);
  const Console::Saved saved = con.save();
  const int row = con.row(), col = con.col();
  const bool cursor = con.cursorVisible();
  con.setCursorVisible(false);

  size_t selected = 0;
  // One past the last index stands for "nothing picked yet".
  size_t picked = choices.size();
  draw(con, l, lines, choices, selected);
  while (picked == choices.size()) {
    int k = keys.wait();
    const size_t n = choices.size();
    switch (k) {
      case key::kEnter: picked = selected; break;
      case key::kEsc:
        // Esc answers nothing: the box comes back as it first appeared.
        con.restore(saved);
        selected = 0;
        break;
      case key::kLeft:
      case key::kUp:
      // Adding n first keeps the unsigned value from wrapping below zero: of 3 choices, 0 goes to
      // 2.
      case key::kShiftTab: selected = (selected + n - 1) % n; break;
      case key::kRight:
      case key::kDown:
      case key::kTab: selected = (selected + 1) % n; break;
      case key::kHome: selected = 0; break;
      case key::kEnd: selected = n - 1; break;
      default:
        if (k > 0 && k < 256) {
          char letter = upperChar(static_cast<char>(k));
          std::vector<size_t> same;
          for (size_t i = 0; i < n; ++i)
            if (!choices[i].empty() && upperChar(choices[i][0]) == letter) same.push_back(i);
          // A letter that starts one choice picks it at once. Shared by several, it only moves the
          // selection to the next of them, wrapping round, and Enter is still needed.
          if (same.size() == 1) {
            picked = same[0];
          } else if (!same.empty()) {
            auto next = std::find_if(same.begin(), same.end(), [&](size_t i) { return i > selected; });
            selected = next == same.end() ? same[0] : *next;
          }
        }
        break;
    }
    if (picked == choices.size()) draw(con, l, lines, choices, selected);
  }
  con.restore(saved);
  con.setCursor(row, col);
  con.setCursorVisible(cursor);
  con.refresh();
  return picked;
}

Choice alertError(const Error& e, Console& con, Keyboard& keys) {
  // Both lists grow together, so the picked index fits either. Quit comes first and is thus what
  // Enter gives when the selection was not moved.
  std::vector<std::string> choices{cp("Завершить")};
  std::vector<Choice> answers{Choice::Quit};
  if (e.canRetry) {
    choices.push_back(cp("Повторить"));
    answers.push_back(Choice::Retry);
  }
  if (e.canDefault) {
    choices.push_back(cp("Пропустить"));
    answers.push_back(Choice::Default);
  }
  return answers[alertBox(errorMessage(e), choices, con, keys)];
}

// The console and keyboard are captured by reference and must outlive the asker's use.
void installAlertBox(ErrorHandling& errors, Console& con, Keyboard& keys) {
  errors.setAsker([&con, &keys](const Error& e) { return alertError(e, con, keys); });
}

}  // namespace quern
