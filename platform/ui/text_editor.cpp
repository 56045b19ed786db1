#include "platform/ui/text_editor.h"

#include <algorithm>
#include <vector>

#include "platform/console/screen_area.h"
#include "platform/core/memolines.h"

namespace quern {
namespace {

// The lines as the user broke them, to be edited.
std::vector<std::string> editableLines(std::string_view text) {
  const std::vector<std::string_view> lines = hardLines(text);
  return std::vector<std::string>(lines.begin(), lines.end());
}

// A screen line: a piece of one hard line.
struct Row {
  size_t line;
  size_t start;
  size_t length;
};

// A hard line in screen lines of at most `width` characters, broken after the
// last blank that fits (the blank stays on the upper line), or at the width.
void wrap(const std::string& s, size_t line, size_t width, std::vector<Row>* rows) {
  size_t start = 0;
  while (s.size() - start > width) {
    size_t cut = start + width;
    // The last blank within this screen line only: a line without blanks costs its length once.
    for (size_t i = cut; i > start + 1; --i)
      if (s[i - 1] == ' ') {
        cut = i;
        break;
      }
    rows->push_back({line, start, cut - start});
    start = cut;
  }
  rows->push_back({line, start, s.size() - start});
}

class Editor {
 public:
  // The rectangle is clipped to the screen first: only the part on it is shown
  // and scrolled (a rectangle wholly off it is one cell off it, showing nothing).
  Editor(const EntryServices& with, std::string_view text, int top, int left, int bottom, int right, long lineLength)
      : with_(with),
        lines_(editableLines(text)),
        top_(bottom < 0 ? -1 : std::clamp(top, 0, Console::kMaxRow + 1)),
        left_(right < 0 ? -1 : std::clamp(left, 0, Console::kMaxCol + 1)),
        height_(std::max(1, std::min(bottom, Console::kMaxRow) - top_ + 1)),
        width_(std::max(1, std::min(right, Console::kMaxCol) - left_ + 1)),
        lineLength_(static_cast<size_t>(std::max(1L, lineLength))) {}

  // Edits until Ctrl-W or Esc; true when the text is to be kept.
  bool run() {
    for (;;) {
      layout();
      show();
      const int k = with_.keyboard.wait();
      switch (k) {
        case key::kCtrlW: return true;
        case key::kEsc: return false;
        case key::kLeft:
          if (col_ > 0)
            --col_;
          else if (line_ > 0)
            col_ = lines_[--line_].size();
          break;
        case key::kRight:
          if (col_ < lines_[line_].size())
            ++col_;
          else if (line_ + 1 < lines_.size())
            ++line_, col_ = 0;
          break;
        case key::kUp: moveRows(-1); break;
        case key::kDown: moveRows(1); break;
        case key::kPgUp: moveRows(-height_); break;
        case key::kPgDn: moveRows(height_); break;
        case key::kCtrlPgUp: line_ = col_ = 0; break;
        case key::kCtrlPgDn:
          line_ = lines_.size() - 1;
          col_ = lines_[line_].size();
          break;
        case key::kHome: col_ = rows_[cursorRow()].start; break;
        case key::kEnd: col_ = rowEnd(cursorRow()); break;
        case key::kIns: with_.settings.set(Setting::Insert, Value(!with_.settings.on(Setting::Insert))); break;
        case key::kEnter:
          lines_.insert(lines_.begin() + static_cast<long>(line_) + 1, lines_[line_].substr(col_));
          lines_[line_].erase(col_);
          ++line_;
          col_ = 0;
          break;
        case key::kBackspace:
          if (col_ > 0)
            lines_[line_].erase(--col_, 1);
          else if (line_ > 0) {
            col_ = lines_[line_ - 1].size();
            joinWithNext(--line_);
          }
          break;
        case key::kDel:
          if (col_ < lines_[line_].size())
            lines_[line_].erase(col_, 1);
          else
            joinWithNext(line_);
          break;
        case key::kCtrlY:
          if (lines_.size() > 1)
            lines_.erase(lines_.begin() + static_cast<long>(line_));
          else
            lines_[0].clear();
          line_ = std::min(line_, lines_.size() - 1);
          col_ = 0;
          break;
        default:
          if (k < 32 || k > 255 || k == 127) break;
          if (with_.settings.on(Setting::Insert) || col_ >= lines_[line_].size())
            lines_[line_].insert(col_, 1, static_cast<char>(k));
          else
            lines_[line_][col_] = static_cast<char>(k);
          ++col_;
          break;
      }
    }
  }

  std::string text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) out += "\r\n";
      out += lines_[i];
    }
    return out;
  }

  void finish() { with_.console.setCursorShape(Console::CursorShape::Line); }

 private:
  void layout() {
    rows_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) wrap(lines_[i], i, lineLength_, &rows_);
  }
  // The screen line that holds the cursor: a position at a wrap belongs to the lower line.
  size_t cursorRow() const {
    size_t found = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (rows_[r].line > line_) break;
      if (rows_[r].line == line_ && rows_[r].start <= col_) found = r;
    }
    return found;
  }
  bool lastOfLine(size_t r) const { return r + 1 == rows_.size() || rows_[r + 1].line != rows_[r].line; }
  // The last place of a screen line the cursor can stand on.
  size_t rowEnd(size_t r) const {
    const Row& row = rows_[r];
    return lastOfLine(r) || row.length == 0 ? row.start + row.length : row.start + row.length - 1;
  }
  void moveRows(int by) {
    const size_t r = cursorRow();
    const size_t column = col_ - rows_[r].start;
    const long target = std::clamp(static_cast<long>(r) + by, 0L, static_cast<long>(rows_.size()) - 1);
    const Row& to = rows_[static_cast<size_t>(target)];
    line_ = to.line;
    col_ = std::min(to.start + column, rowEnd(static_cast<size_t>(target)));
  }
  void joinWithNext(size_t i) {
    if (i + 1 >= lines_.size()) return;
    lines_[i] += lines_[i + 1];
    lines_.erase(lines_.begin() + static_cast<long>(i) + 1);
  }

  void show() {
    const size_t r = cursorRow();
    const size_t column = col_ - rows_[r].start;
    const auto height = static_cast<size_t>(height_), width = static_cast<size_t>(width_);
    if (r < firstRow_) firstRow_ = r;
    if (r >= firstRow_ + height) firstRow_ = r - height + 1;
    if (column < firstCol_) firstCol_ = column;
    if (column >= firstCol_ + width) firstCol_ = column - width + 1;
    Console& con = with_.console;
    for (size_t i = 0; i < height; ++i) {
      std::string shown;
      if (firstRow_ + i < rows_.size()) {
        const Row& row = rows_[firstRow_ + i];
        std::string piece = lines_[row.line].substr(row.start, row.length);
        if (firstCol_ < piece.size()) shown = piece.substr(firstCol_, width);
      }
      shown.resize(width, ' ');
      writeClipped(con, top_ + static_cast<int>(i), left_, shown);
    }
    con.setCursorShape(with_.settings.on(Setting::Insert) ? Console::CursorShape::Block : Console::CursorShape::Line);
    con.setCursor(top_ + static_cast<int>(r - firstRow_), left_ + static_cast<int>(column - firstCol_));
  }

  const EntryServices& with_;
  std::vector<std::string> lines_;
  std::vector<Row> rows_;
  size_t line_ = 0;
  size_t col_ = 0;
  size_t firstRow_ = 0;
  size_t firstCol_ = 0;
  int top_, left_, height_, width_;
  size_t lineLength_;
};

}  // namespace

std::string editText(const EntryServices& with, std::string_view text, int top, int left, int bottom, int right,
                     long lineLength) {
  Editor editor(with, text, top, left, bottom, right, lineLength);
  const std::string loaded = editor.text();
  const bool keep = editor.run();
  editor.finish();
  std::string edited = editor.text();
  // Saved without a change, the text keeps its own line breaks.
  if (!keep || edited == loaded) return std::string(text);
  return edited;
}

}  // namespace quern
