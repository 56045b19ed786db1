/*
 * Draws and prints into a grid of character and attribute bytes, in colours parsed from a setting
 * string. Printed text goes through write(), which follows the cursor, scrolls at the bottom and
 * passes the text on to the backend; placed text goes through writeAt(), which stops at the bottom
 * instead. The backend is asked to show the cells themselves by refresh(), so drawing has to be
 * followed by that call. Column 80, one past the last, is a legal cursor position: the row is full
 * and the next printed character starts a new one.
 */
#include "platform/console/console.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/core/number.h"
#include "platform/core/text.h"

namespace quern {

void CellBuffer::fill(char ch, uint8_t attr) {
  for (int i = 0; i < kBytes; i += 2) {
    bytes_[static_cast<size_t>(i)] = static_cast<uint8_t>(ch);
    bytes_[static_cast<size_t>(i) + 1] = attr;
  }
}

// The bounds check lets callers such as box() pass coordinates off the screen. ch() and attr()
// have no such check, so a caller clips before reading.
void CellBuffer::put(int row, int col, char ch, uint8_t attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  bytes_[offset(row, col)] = static_cast<uint8_t>(ch);
  bytes_[offset(row, col) + 1] = attr;
}

std::string CellBuffer::rowText(int row) const {
  std::string s;
  for (int c = 0; c < kCols; ++c) s += ch(row, c);
  return s;
}

std::string CellBuffer::rowUtf8(int row) const { return screenToUtf8(rowText(row)); }

std::string CellBuffer::rowAttrsHex(int row) const {
  std::string s;
  // Two digits and the terminating zero of one attribute, 0x07 giving "07".
  char buf[4];
  for (int c = 0; c < kCols; ++c) {
    std::snprintf(buf, sizeof buf, "%02X", attr(row, c));
    s += buf;
  }
  return s;
}

namespace {

// The position in the list is the colour number, so the order of the names matters. Two-letter
// names count in either order; an unknown or empty name is 0, black.
int colourIndex(std::string name) {
  static const char* const names[] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  name = upper(name);
  if (name == "GB") name = "BG";
  if (name == "BR") name = "RB";
  if (name == "RG") name = "GR";
  for (int i = 0; i < 8; ++i)
    if (name == names[i]) return i;
  return 0;
}

// One colour of a pair with its "+" and "*" marks.
int parseColour(std::string_view token, bool* blink) {
  // Marks may stand anywhere in the token. The "*" is reported through `blink`, which is left
  // alone when there is none, so one flag can collect it from both halves of a pair.
  std::string name;
  int bright = 0;
  for (char c : token) {
    if (c == '+')
      bright = 8;
    else if (c == '*')
      *blink = true;
    else if (c != ' ')
      name += c;
  }
  return colourIndex(name) + bright;
}

// Empty entries are kept, since their position tells which colour was omitted: "W/N,,B" gives
// three entries, the middle one empty.
std::vector<std::string> splitEntries(std::string_view setting) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = setting.find(',', start);
    out.emplace_back(
        allTrim(setting.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

// "W+/B" gives foreground 7 + 8 = 15 and background 1, so 1 * 16 + 15 = 0x1F. A "*" in either half
// brightens the background, and a pair without "/" gets a black one.
uint8_t ColourSetting::parsePair(std::string_view pair) {
  bool blink = false;
  size_t slash = pair.find('/');
  int fg = parseColour(pair.substr(0, slash), &blink);
  int bg = slash == std::string_view::npos ? 0 : parseColour(pair.substr(slash + 1), &blink);
  if (blink) bg |= 8;
  return static_cast<uint8_t>((bg & 15) * 16 + (fg & 15));
}

void ColourSetting::set(std::string_view setting) {
  if (isBlankText(setting)) setting = kDefault;
  // The first call, from the constructor, lays down the five default entries. Later code relies on
  // them: attr() falls back on entry 1 and the rule below writes entry 5.
  if (texts_.empty()) {
    for (const auto& e : splitEntries(kDefault)) {
      texts_.push_back(e);
      attrs_.push_back(parsePair(e));
    }
  }
  auto entries = splitEntries(setting);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;  // an omitted entry keeps its colour
    if (i >= texts_.size()) {
      texts_.resize(i + 1);
      attrs_.resize(i + 1);
    }
    texts_[i] = entries[i];
    attrs_[i] = parsePair(entries[i]);
  }
  // The unselected entry follows the enhanced one when only that was given.
  bool givesEnhanced = entries.size() >= 2 && !entries[1].empty();
  // With "W/N,R/W" entry 5 becomes "R/W" too. A setting from text() names entry 5 itself, so
  // setting it back keeps a differing pair.
  bool givesUnselected = entries.size() >= 5 && !entries[4].empty();
  if (givesEnhanced && !givesUnselected) {
    texts_[4] = texts_[1];
    attrs_[4] = attrs_[1];
  }
}

std::string ColourSetting::text() const {
  std::string s;
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (i) s += ',';
    s += texts_[i];
  }
  return s;
}

// Entries count from 1, the vector from 0. An entry outside the setting gets the standard colour.
uint8_t ColourSetting::attr(int entry) const {
  if (entry < 1 || static_cast<size_t>(entry) > attrs_.size()) return attrs_[0];
  return attrs_[static_cast<size_t>(entry) - 1];
}

// The old text is taken before the change and names the omitted entries as well: from the default,
// "W+/B" returns "W/N,N/W,N,N,N/W" and leaves "W+/B,N/W,N,N,N/W" in force.
std::string Console::setColour(std::string_view setting) {
  std::string old = colours_.text();
  colours_.set(setting);
  return old;
}

void Console::setCursor(int row, int col) {
  row_ = std::clamp(row, 0, kMaxRow);
  col_ = std::clamp(col, 0, CellBuffer::kCols);
}

void Console::setCursorVisible(bool visible) { cursorVisible_ = visible; }

void Console::writeAt(int row, int col, std::string_view text) { writeAt(row, col, text, colours_.standard()); }

// Long text wraps to column 0 of the next row but does not scroll: "ABC" at row 24, column 78
// shows "AB" and leaves the cursor at 24, 0. A start above, below or left of the screen writes
// nothing and keeps the cursor. CR and LF are drawn as characters here.
void Console::writeAt(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 0 || row > kMaxRow || col < 0) return;
  int r = row, c = col;
  for (char ch : text) {
    if (c > kMaxCol) {
      c = 0;
      if (++r > kMaxRow) break;
    }
    cells_.put(r, c, ch, attr);
    ++c;
  }
  // Running off the bottom leaves r at 25, which is no cursor row.
  row_ = std::min(r, kMaxRow);
  col_ = std::min(c, CellBuffer::kCols);
}

// The column stays; callers that want column 0 set it themselves.
void Console::newLineAtCursor() {
  if (row_ < kMaxRow) {
    ++row_;
  } else {
    scroll(0, 0, kMaxRow, kMaxCol, 1);
  }
}

void Console::write(std::string_view text) {
  const uint8_t attr = colours_.standard();
  for (char ch : text) {
    if (ch == '\r') {
      col_ = 0;
    } else if (ch == '\n') {
      newLineAtCursor();
    } else {
      // The wrap waits for the next character, so a text that exactly fills the bottom row does
      // not scroll it away.
      if (col_ > kMaxCol) {
        col_ = 0;
        newLineAtCursor();
      }
      cells_.put(row_, col_, ch, attr);
      ++col_;
    }
  }
  // The backend gets the text as given, without the line breaks that wrapping made on the screen.
  if (backend_) backend_->printed(text);
}

static std::string joinValues(const std::vector<Value>& values, const Settings& settings) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) s += ' ';
    s += displayValue(values[i], settings.dateFormat());
  }
  return s;
}

void Console::printLine(const std::vector<Value>& values) { write("\r\n" + joinValues(values, settings_)); }

void Console::print(const std::vector<Value>& values) { write(joinValues(values, settings_)); }

void Console::clear() {
  clear(0, 0, kMaxRow, kMaxCol);
  if (backend_) backend_->cleared();
}

void Console::clear(int top, int left, int bottom, int right) {
  const uint8_t attr = colours_.standard();
  for (int r = std::max(top, 0); r <= std::min(bottom, kMaxRow); ++r)
    for (int c = std::max(left, 0); c <= std::min(right, kMaxCol); ++c) cells_.put(r, c, ' ', attr);
  // Set from the unclipped corner; setCursor() brings it onto the screen.
  setCursor(top, left);
}

void Console::box(int top, int left, int bottom, int right, std::string_view frame) {
  box(top, left, bottom, right, frame, colours_.standard());
}

void Console::box(int top, int left, int bottom, int right, std::string_view frame, uint8_t attr) {
  // A short frame draws nothing and leaves the cursor where it was.
  if (frame.size() < 8) return;
  // Only the inner rows and columns on the screen are visited: a box of any size costs at most the screen.
  const int firstRow = std::clamp(top, -1, kMaxRow + 1) + 1, lastRow = std::clamp(bottom, -1, kMaxRow + 1) - 1;
  // Clamping before adding 1 also keeps extreme coordinates from overflowing. Columns 10 to 30
  // give 11 to 29 inside.
  const int firstCol = std::clamp(left, -1, kMaxCol + 1) + 1, lastCol = std::clamp(right, -1, kMaxCol + 1) - 1;
  for (int c = firstCol; c <= lastCol; ++c) {
    cells_.put(top, c, frame[1], attr);
    cells_.put(bottom, c, frame[5], attr);
  }
  for (int r = firstRow; r <= lastRow; ++r) {
    cells_.put(r, left, frame[7], attr);
    cells_.put(r, right, frame[3], attr);
  }
  // Corners come after the edges, so they stay visible where a flat box has its edges on the same
  // row.
  cells_.put(top, left, frame[0], attr);
  cells_.put(top, right, frame[2], attr);
  cells_.put(bottom, right, frame[4], attr);
  cells_.put(bottom, left, frame[6], attr);
  if (frame.size() >= 9)
    for (int r = firstRow; r <= lastRow; ++r)
      for (int c = firstCol; c <= lastCol; ++c) cells_.put(r, c, frame[8], attr);
  setCursor(firstRow, firstCol);
}

void Console::scroll(int top, int left, int bottom, int right, int n) {
  const uint8_t attr = colours_.standard();
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kMaxRow);
  right = std::min(right, kMaxCol);
  int height = bottom - top + 1;
  // Nothing would survive the move, so the rectangle is blanked. An empty rectangle also ends
  // here, its loops doing nothing.
  if (n == 0 || n >= height || -n >= height) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cells_.put(r, c, ' ', attr);
    return;
  }
  // Rows are moved within the same buffer, so the order must read a row before overwriting it: top
  // down when scrolling up, bottom up when scrolling down. With n = -2 on rows 5 to 10, row 10
  // takes row 8, row 7 takes row 5, and rows 6 and 5 become blank.
  if (n > 0) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        if (r + n <= bottom)
          cells_.put(r, c, cells_.ch(r + n, c), cells_.attr(r + n, c));
        else
          cells_.put(r, c, ' ', attr);
      }
  } else {
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c) {
        if (r + n >= top)
          cells_.put(r, c, cells_.ch(r + n, c), cells_.attr(r + n, c));
        else
          cells_.put(r, c, ' ', attr);
      }
  }
}

// Recolours the cells and keeps their characters and the cursor.
void Console::fillAttr(int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = std::max(top, 0); r <= std::min(bottom, kMaxRow); ++r)
    for (int c = std::max(left, 0); c <= std::min(right, kMaxCol); ++c) cells_.put(r, c, cells_.ch(r, c), attr);
}

// Brings back the cells alone; the cursor and the colour setting stay as they are now.
void Console::restore(const Saved& saved) { cells_ = saved.cells; }

void Console::refresh() {
  if (backend_) backend_->present(*this);
}

// The backend stays attached and is not told; the blank screen reaches it with the next refresh().
void Console::reset() {
  cells_.fill(' ', 0x07);
  colours_ = ColourSetting();
  row_ = col_ = 0;
  cursorVisible_ = true;
  cursorShape_ = CursorShape::Line;
}

// Lists and blocks show a fixed placeholder instead of their contents.
std::string displayValue(const Value& v, std::string_view dateFormat) {
  switch (v.kind()) {
    case Value::Kind::Nil: return "NIL";
    case Value::Kind::Text: return v.text();
    case Value::Kind::Number: return formatNumber(v.number());
    case Value::Kind::Logical: return v.logical() ? ".T." : ".F.";
    case Value::Kind::Date: return formatDate(v.date(), dateFormat);
    case Value::Kind::List: return "{...}";
    case Value::Kind::Block: return "{||...}";
  }
  return "";
}

}  // namespace quern
