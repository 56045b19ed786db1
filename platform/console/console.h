// The console: an 80x25 cell buffer laid out exactly as the text screen memory
// (160 bytes a row, a character byte and an attribute byte per cell), with the
// colour setting, the cursor and the print operations. A backend presents it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings.h"
#include "platform/core/value.h"

namespace quern {

class CellBuffer {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kRowBytes = kCols * 2;
  static constexpr int kBytes = kRows * kRowBytes;

  CellBuffer() { fill(' ', 0x07); }
  void fill(char ch, uint8_t attr);

  // Direct access to the text screen memory: cell (r, c) at r * 160 + c * 2.
  uint8_t* memory() { return bytes_.data(); }
  const uint8_t* memory() const { return bytes_.data(); }

  char ch(int row, int col) const { return static_cast<char>(bytes_[offset(row, col)]); }
  uint8_t attr(int row, int col) const { return bytes_[offset(row, col) + 1]; }
  void put(int row, int col, char ch, uint8_t attr);  // ignored outside the screen

  std::string rowText(int row) const;      // 80 CP866 bytes
  std::string rowUtf8(int row) const;      // 80 glyphs
  std::string rowAttrsHex(int row) const;  // 160 upper-case hex digits

  friend bool operator==(const CellBuffer&, const CellBuffer&) = default;

 private:
  static size_t offset(int row, int col) { return static_cast<size_t>(row * kRowBytes + col * 2); }
  std::array<uint8_t, kBytes> bytes_{};
};

// A colour string: pairs "FG/BG" separated by ",", names N B G BG R RB GR W,
// "+" for a bright foreground and "*" for a bright background.
class ColourSetting {
 public:
  static constexpr const char* kDefault = "W/N,N/W,N,N,N/W";
  ColourSetting() { set(""); }
  // Sets the entries given; the empty text sets the default.
  void set(std::string_view setting);
  std::string text() const;       // at least five entries
  uint8_t attr(int entry) const;  // entry 1 standard, 2 enhanced, 5 unselected
  uint8_t standard() const { return attr(1); }
  uint8_t enhanced() const { return attr(2); }
  // The attribute of one "FG/BG" entry.
  static uint8_t parsePair(std::string_view pair);

 private:
  std::vector<std::string> texts_;
  std::vector<uint8_t> attrs_;
};

class Console;

// Presents the console somewhere: a terminal, plain output lines, or nowhere.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Shows the cell buffer and the cursor.
  virtual void present(const Console&) {}
  // Text written by the print operations, line breaks included (CP866).
  virtual void printed(std::string_view) {}
  // The whole screen was cleared.
  virtual void cleared() {}
};

class Console {
 public:
  static constexpr int kMaxRow = CellBuffer::kRows - 1;
  static constexpr int kMaxCol = CellBuffer::kCols - 1;

  // The print operations show dates in the date format of `settings`.
  explicit Console(const Settings& settings) : settings_(settings) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  CellBuffer& cells() { return cells_; }
  const CellBuffer& cells() const { return cells_; }

  // Returns the setting in force, then sets the new one.
  std::string setColour(std::string_view setting);
  std::string colourText() const { return colours_.text(); }
  const ColourSetting& colours() const { return colours_; }

  int row() const { return row_; }
  int col() const { return col_; }
  void setCursor(int row, int col);
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible);
  // The shape of the cursor while it shows: a line, or a block (the entry's insert mode).
  enum class CursorShape { Line, Block };
  CursorShape cursorShape() const { return cursorShape_; }
  void setCursorShape(CursorShape shape) { cursorShape_ = shape; }

  // Writes a text at a position in the standard pair (or the given attribute);
  // the cursor ends behind it.
  void writeAt(int row, int col, std::string_view text);
  void writeAt(int row, int col, std::string_view text, uint8_t attr);
  // Print on a new line: CR LF, then the values separated by single spaces.
  void printLine(const std::vector<Value>& values);
  // Print at the cursor: the values separated by single spaces.
  void print(const std::vector<Value>& values);
  // Writes text at the cursor in the standard pair: CR and LF move the cursor,
  // the bottom row scrolls.
  void write(std::string_view text);

  void clear();  // the whole screen; cursor to 0, 0
  void clear(int top, int left, int bottom, int right);
  // The eight frame characters (top-left, top, top-right, right, bottom-right,
  // bottom, bottom-left, left) around the rectangle; a ninth fills the inside.
  void box(int top, int left, int bottom, int right, std::string_view frame);
  void box(int top, int left, int bottom, int right, std::string_view frame, uint8_t attr);
  // Scrolls a rectangle up (n > 0) or down (n < 0); n == 0 clears it.
  void scroll(int top, int left, int bottom, int right, int n);
  void fillAttr(int top, int left, int bottom, int right, uint8_t attr);

  struct Saved {
    CellBuffer cells;
  };
  Saved save() const { return {cells_}; }
  void restore(const Saved& saved);

  void setBackend(ConsoleBackend* backend) { backend_ = backend; }
  ConsoleBackend* backend() const { return backend_; }
  // Asks the backend to show what changed.
  void refresh();
  // Back to the start-up state: blank screen, default colours, cursor at 0, 0.
  void reset();

 private:
  void newLineAtCursor();
  const Settings& settings_;
  CellBuffer cells_;
  ColourSetting colours_;
  int row_ = 0;
  int col_ = 0;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::Line;
  ConsoleBackend* backend_ = nullptr;
};

// The text a value shows on the console: texts unchanged, numbers in the number
// format, .T./.F., dates in `dateFormat`, NIL.
std::string displayValue(const Value& v, std::string_view dateFormat);

}  // namespace quern
