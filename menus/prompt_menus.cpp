// The small menus that place their prompts themselves: the light-bar prompt
// menu of the warning boxes, the yes/no question, the horizontal menu and the
// key bar.
#include <array>

#include "menus/menus.h"
#include "platform/console/console.h"
#include "platform/console/keep_screen.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/runtime/runtime.h"

namespace quern {
namespace {

// The key bar's layout, one for each runtime: its row and the start column of
// each label; at first ten cells of eight columns on the last row but one.
struct KeyBar {
  int row = 23;
  // In force until MENUPROMPT stores the columns it measured; a HIGHLIGHT called before it writes
  // label 3 at column 16.
  std::array<int, 10> cols{0, 8, 16, 24, 32, 40, 48, 56, 64, 72};
};

KeyBar& keyBar() { return Runtime::current().state<KeyBar>(); }

}  // namespace

int PROMPTMENU(const std::vector<Prompt>& prompts, std::optional<long> first) {
  QUERN_ROUTINE("PROMPTMENU");
  Console& con = console();
  const int count = static_cast<int>(prompts.size());
  // An empty list gives the same 0 as Esc; below this line at least one prompt exists, so both
  // wraps land on a real one.
  if (count == 0) return 0;
  LightBar bar(con, prompts, con.colours().standard(), con.colours().enhanced());
  const long start = first.value_or(0);
  // A start out of range means 1, not the nearest end: of three prompts, 3 starts on the third and
  // 4 on the first.
  bar.setCurrent(start >= 1 && start <= count ? static_cast<int>(start) : 1);
  bar.drawAll();
  for (;;) {
    const int n = bar.current();
    switch (keyboard().wait()) {
      case key::kEsc: return 0;
      case key::kEnter: return n;
      case key::kRight:
      case key::kDown: bar.moveTo(n == count ? 1 : n + 1); break;
      case key::kLeft:
      case key::kUp: bar.moveTo(n == 1 ? count : n - 1); break;
      case key::kPgUp: bar.moveTo(1); break;
      case key::kPgDn: bar.moveTo(count); break;
      default: break;
    }
  }
}

bool ANSWERYES(int row, int col, const std::string& question, bool yesFirst) {
  QUERN_ROUTINE("ANSWERYES");
  // Bytes count as columns, which needs one byte a character. "Сохранить?" at column 10 makes this
  // 20, so "Да " stands at 21 and "Нет" at 25.
  const int after = col + static_cast<int>(question.size());
  console().writeAt(row, col, question);
  const std::vector<Prompt> prompts{{cp("Да "), row, after + 1}, {cp("Нет"), row, after + 5}};
  // Esc gives 0 and so counts as a no; without `yesFirst` the bar starts on "Нет", and Enter alone
  // answers no.
  return PROMPTMENU(prompts, yesFirst ? 1 : 2) == 1;
}

int HORMENU(int row, int col, const std::vector<std::string>& prompts, std::optional<long> first,
            std::optional<std::string> colour) {
  QUERN_ROUTINE("HORMENU");
  Console& con = console();
  KeepColour keeper(con, colour);
  con.setCursor(row, col);
  std::vector<Prompt> placed;
  placed.reserve(prompts.size());
  for (size_t i = 0; i < prompts.size(); ++i) {
    // The cursor is read before the text is written, since writing moves it; afterwards it would
    // give the prompt's end.
    placed.push_back(Prompt{prompts[i], con.row(), con.col()});
    con.writeAt(con.row(), con.col(), prompts[i]);
    if (i + 1 < prompts.size()) con.writeAt(con.row(), con.col(), " ");
  }
  const long start = first.value_or(1);
  const int count = static_cast<int>(placed.size());
  // Unlike PROMPTMENU, a start past the end goes to the last prompt: 7 of three starts on 3.
  const int initial = start < 1 ? 1 : (start > count ? count : static_cast<int>(start));
  return runLightBarMenu(con, keyboard(), std::move(placed), initial, settings().on(Setting::Wrap));
}

void MENUPROMPT(int row, const std::vector<std::string>& labels, std::optional<std::string> numberColour,
                std::optional<std::string> labelColour) {
  QUERN_ROUTINE("MENUPROMPT");
  if (labels.size() < 10) boundError(op::kIndex);  // the bar has ten labels
  Console& con = console();
  KeepColour keeper(con);
  KeyBar& bar = keyBar();
  const std::string numbers = numberColour.value_or(keeper.saved());
  const std::string texts = labelColour.value_or(keeper.saved());
  bar.row = row;
  con.setColour(numbers);
  con.clear(row, 0, row, Console::kMaxCol);
  con.setCursor(row, 0);
  for (int i = 0; i < 10; ++i) {
    con.writeAt(row, con.col(), std::string(1, static_cast<char>('0' + (i + 1) % 10)));
    // Taken between the digit and the label, so HIGHLIGHT leaves the digit alone. With a first
    // label of six characters the digit is at 0, the label at 1, the blank at 7, and the second
    // label starts at 9.
    bar.cols[static_cast<size_t>(i)] = con.col();
    con.setColour(texts);
    con.writeAt(row, con.col(), labels[static_cast<size_t>(i)]);
    con.setColour(numbers);
    con.writeAt(row, con.col(), " ");
  }
}

void HIGHLIGHT(const std::vector<std::string>& labels, int index, std::optional<std::string> colour) {
  QUERN_ROUTINE("HIGHLIGHT");
  // Two limits: the layout holds ten columns, and the list passed here may be shorter than the one
  // MENUPROMPT had.
  if (index < 1 || index > 10 || static_cast<size_t>(index) > labels.size()) boundError(op::kIndex);
  Console& con = console();
  KeepColour keeper(con, colour);
  // Writing the label moves the cursor, so its place is kept here and put back at the end.
  const int cursorRow = con.row(), cursorCol = con.col();
  const KeyBar& bar = keyBar();
  con.writeAt(bar.row, bar.cols[static_cast<size_t>(index - 1)], labels[static_cast<size_t>(index - 1)]);
  con.setCursor(cursorRow, cursorCol);
}

}  // namespace quern
