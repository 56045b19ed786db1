// The fast viewer: a window of at most 32,000 bytes moved over the file in
// steps of 16,000, rows drawn straight into the text screen memory.
//
// Offsets T (top line) and B (just past the page) count from the window's first
// byte and are kept pointing at the same file byte when the window moves, so
// they may lie outside the window for pages longer than the overlap; every scan
// and every drawn byte is clamped to the bytes actually read (`len_`), which is
// always followed by the end mark CR LF.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/codepages.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"
#include "viewer/text_encoding.h"
#include "viewer/viewer.h"

namespace quern {
namespace {

constexpr int64_t kWindow = 32000;
constexpr int64_t kStep = 16000;
constexpr int64_t kTabStop = 8;
constexpr int64_t kSideStep = 16;
constexpr int kParkRow = 43;
constexpr uint8_t kDefaultAttr = 0x1B;

struct Area {
  int top = 0, left = 0, height = 0, width = 0;
};

class Viewer {
 public:
  Viewer(DosFiles& fs, int handle, int64_t size, Area area, uint8_t attr, TextEncoding encoding)
      : fs_(fs),
        handle_(handle),
        window_(std::min(size, kWindow)),
        lastStart_(size > kWindow ? size - kWindow : 0),
        area_(area),
        attr_(attr),
        encoding_(encoding) {
    buffer_.assign(static_cast<size_t>(window_ + 2), '\0');
    markEnd();
  }

  // Loads the first window, then draws and takes keys until Esc or F10.
  void run();

 private:
  int64_t load(int64_t shift);
  void markEnd() {
    buffer_[static_cast<size_t>(len_)] = '\r';
    buffer_[static_cast<size_t>(len_) + 1] = '\n';
  }
  std::optional<int64_t> forward(int64_t from, int64_t lines);
  void back(int64_t from, int64_t lines);
  int64_t drawLine(uint8_t* row, int64_t p);
  std::optional<int64_t> utf8Glyph(int64_t p, uint8_t* glyph) const;
  void draw(uint8_t* screen);
  void act(uint8_t scanCode);
  void home();
  void end();

  DosFiles& fs_;
  int handle_;
  const int64_t window_;     // W
  const int64_t lastStart_;  // Smax
  const Area area_;
  const uint8_t attr_;
  const TextEncoding encoding_;
  bool utf8_ = false;   // decided once, from the first window
  std::string buffer_;  // W + 2 bytes
  int64_t len_ = 0;     // bytes read into the window, at most W
  int64_t start_ = 0;   // S
  int64_t top_ = 0;     // T
  int64_t bottom_ = 0;  // B
  int64_t shift_ = 0;   // H
  bool atStart_ = false, atEnd_ = false;
};

// Moves the window by `shift` (clamped to the file's first and last window),
// keeps T and B on their bytes and reads it. Returns the shift made.
int64_t Viewer::load(int64_t shift) {
  atStart_ = atEnd_ = false;
  const int64_t n = start_ + shift;
  if (n <= 0) {
    atStart_ = true;
    shift = -start_;
  }
  if (n >= lastStart_) {
    atEnd_ = true;
    shift = lastStart_ - start_;
  }
  start_ += shift;
  top_ -= shift;
  bottom_ -= shift;
  // A failed seek or read leaves the window holding only what was really read.
  len_ = 0;
  if (fs_.seek(handle_, start_, 0) == start_)
    len_ = std::clamp<int64_t>(fs_.read(handle_, buffer_, window_), 0, window_);
  markEnd();
  return shift;
}

// The offset just past the `lines`-th LF at or after `from`, moving the window
// on as needed (`from` stays on its byte); nothing when the file has fewer.
std::optional<int64_t> Viewer::forward(int64_t from, int64_t lines) {
  if (lines <= 0) return from;
  int64_t at = std::clamp<int64_t>(from, 0, len_);
  for (;;) {
    const char* data = buffer_.data();
    while (at < len_) {
      const void* lf = std::memchr(data + at, '\n', static_cast<size_t>(len_ - at));
      if (lf == nullptr) break;
      at = static_cast<const char*>(lf) - data + 1;
      if (--lines == 0) return at;
    }
    if (atEnd_) return std::nullopt;
    const int64_t scanned = len_;
    at = std::clamp<int64_t>(scanned - load(kStep), 0, len_);
  }
}

// T = the start of the line `lines` lines before the one that starts at `from`:
// just past the (lines + 1)-th LF before `from`, or the file's start.
void Viewer::back(int64_t from, int64_t lines) {
  int64_t count = lines + 1;
  int64_t last = std::min(from, len_) - 1;  // the next byte to look at
  for (;;) {
    while (last >= 0) {
      const void* lf = memrchr(buffer_.data(), '\n', static_cast<size_t>(last + 1));
      if (lf == nullptr) {
        last = -1;
        break;
      }
      const int64_t at = static_cast<const char*>(lf) - buffer_.data();
      if (--count == 0) {
        top_ = at + 1;
        return;
      }
      last = at - 1;
    }
    if (atStart_) {
      top_ = 0;
      return;
    }
    last = std::min(last - load(-kStep), len_ - 1);
  }
}

// Draws the line that starts at p on one row and returns the offset of the
// next line. A line ends at LF (a CR just before it is not shown), is shown
// from text column H on with tab stops every 8 columns, and is cut at the
// rectangle's right edge; the rest of the row is blank.
int64_t Viewer::drawLine(uint8_t* row, int64_t p) {
  const char* data = buffer_.data();
  const int64_t edge = shift_ + area_.width;
  int64_t col = 0;
  int cells = 0;
  auto put = [&](uint8_t ch) {
    row[cells * 2] = ch;
    row[cells * 2 + 1] = attr_;
    ++cells;
  };
  for (;;) {
    const auto c = static_cast<uint8_t>(data[p]);
    if (c == '\n' || (c == '\r' && data[p + 1] == '\n')) {
      p += c == '\n' ? 1 : 2;
      break;
    }
    uint8_t glyph = c;
    if (utf8_ && c >= 0x80) {
      const auto next = utf8Glyph(p, &glyph);
      if (!next) {
        // A character cut by the window's end is not drawn: the line ends as at the end mark.
        p = len_ + 2;
        break;
      }
      p = *next;
      if (glyph == 0) continue;  // the tail of a character begun before the window
    } else {
      ++p;
    }
    if (c == '\t') {
      const int64_t stop = col + kTabStop - col % kTabStop;
      for (; col < stop; ++col)
        if (col >= shift_ && col < edge) put(' ');
    } else {
      if (col >= shift_ && col < edge) put(glyph);
      ++col;
    }
    if (col >= edge) {
      // The rest of the line is hidden; the end mark's LF bounds the search.
      p = static_cast<const char*>(std::memchr(data + p, '\n', static_cast<size_t>(len_ + 2 - p))) - data + 1;
      break;
    }
  }
  while (cells < area_.width) put(' ');
  return p;
}

// The UTF-8 character whose first byte is at p, as its CP866 glyph ("■" where
// the code page has none, and for a malformed byte, which counts alone); the
// offset past it. Nothing when the window's end cuts it. A continuation byte at
// the window's start belongs to a character begun before it and is skipped.
std::optional<int64_t> Viewer::utf8Glyph(int64_t p, uint8_t* glyph) const {
  const std::string_view window(buffer_.data(), static_cast<size_t>(len_));
  const auto b0 = static_cast<uint8_t>(buffer_[static_cast<size_t>(p)]);
  char32_t cp = 0;
  if (const size_t n = decodeUtf8(window, static_cast<size_t>(p), &cp); n != 0) {
    *glyph = static_cast<uint8_t>(cp866ByteOf(cp).value_or(kMissingGlyph));
    return p + static_cast<int64_t>(n);
  }
  const int64_t want = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (want != 0 && b0 < 0xF8 && p + want > len_ && !atEnd_) return std::nullopt;
  int64_t q = p + 1;
  if (p == 0 && !atStart_ && (b0 & 0xC0) == 0x80) {
    while (q < len_ && q < 4 && (static_cast<uint8_t>(buffer_[static_cast<size_t>(q)]) & 0xC0) == 0x80) ++q;
    *glyph = 0;
    return q;
  }
  *glyph = static_cast<uint8_t>(kMissingGlyph);
  return q;
}

void Viewer::draw(uint8_t* screen) {
  int64_t p = std::max<int64_t>(top_, 0);
  for (int r = 0; r < area_.height; ++r) {
    uint8_t* row = screen + (area_.top + r) * CellBuffer::kRowBytes + area_.left * 2;
    if (p < len_) {
      p = drawLine(row, p);
    } else {
      for (int c = 0; c < area_.width; ++c) {
        row[c * 2] = ' ';
        row[c * 2 + 1] = attr_;
      }
    }
  }
  bottom_ = std::min(p, len_);
}

void Viewer::home() {
  top_ = 0;
  if (!atStart_) {
    start_ = 0;
    load(0);
  }
}

void Viewer::end() {
  if (!atEnd_) {
    start_ = lastStart_;
    load(0);
  }
  back(len_, area_.height);
}

void Viewer::act(uint8_t scanCode) {
  switch (scanCode) {
    case scan::kHome:
    case scan::kCtrlPgUp: home(); break;
    case scan::kUp: back(top_, 1); break;
    case scan::kPgUp: back(top_, area_.height); break;
    case scan::kEnd:
    case scan::kCtrlPgDn: end(); break;
    case scan::kDown:
      if (forward(bottom_, 1)) {
        if (auto next = forward(top_, 1)) top_ = *next;
      }
      break;
    case scan::kPgDn:
      if (forward(bottom_, area_.height)) {
        top_ = bottom_;
      } else {
        back(len_, area_.height);
      }
      break;
    case scan::kLeft: shift_ = std::max<int64_t>(shift_ - 1, 0); break;
    case scan::kRight: ++shift_; break;
    case scan::kCtrlLeft: shift_ = std::max<int64_t>(shift_ - kSideStep, 0); break;
    case scan::kCtrlRight: shift_ += kSideStep; break;
    case scan::kF5:
    default:  // F5 does nothing, and so does a key the table does not hold
      break;
  }
}

void Viewer::run() {
  home();
  utf8_ = readsAsUtf8(encoding_, std::string_view(buffer_.data(), static_cast<size_t>(len_)), !atEnd_);
  for (;;) {
    draw(console().cells().memory());
    KeyPress k;
    do {  // character keys other than Esc do nothing, not even a redraw
      k = keyboard().readDirect();
      if (k.ch == key::kEsc) return;
    } while (k.ch != 0);
    if (k.scan == scan::kF10) return;
    act(k.scan);
  }
}

// Puts the cursor back and closes the file however the viewer is left.
class Leaving {
 public:
  Leaving(DosFiles& fs, int handle)
      : fs_(fs), handle_(handle), con_(console()), row_(con_.row()), col_(con_.col()), visible_(con_.cursorVisible()) {}
  ~Leaving() {
    con_.setCursor(row_, col_);
    con_.setCursorVisible(visible_);
    fs_.close(handle_);
  }
  Leaving(const Leaving&) = delete;
  Leaving& operator=(const Leaving&) = delete;

 private:
  DosFiles& fs_;
  int handle_;
  Console& con_;
  int row_, col_;
  bool visible_;
};

}  // namespace

void TVIEW(DosFiles& fs, const std::string& name, long top, long left, long bottom, long right, long attribute,
           TextEncoding encoding) {
  QUERN_ROUTINE("TVIEW");
  // A rectangle reaching off the screen is cut to it.
  Area area;
  area.top = static_cast<int>(std::clamp<long>(top, 0, Console::kMaxRow + 1));
  area.left = static_cast<int>(std::clamp<long>(left, 0, Console::kMaxCol + 1));
  area.height = static_cast<int>(std::clamp<long>(bottom, -1, Console::kMaxRow) - area.top + 1);
  area.width = static_cast<int>(std::clamp<long>(right, -1, Console::kMaxCol) - area.left + 1);
  area.height = std::max(area.height, 0);
  area.width = std::max(area.width, 0);
  const uint8_t attr = attribute != 0 ? static_cast<uint8_t>(attribute & 0xFF) : kDefaultAttr;

  const int handle = fs.open(name, DosFiles::kRead);
  if (handle < 0) return;
  const int64_t size = std::max<int64_t>(fs.seek(handle, 0, 2), 0);
  fs.seek(handle, 0, 0);
  Leaving leaving(fs, handle);
  std::optional<Viewer> viewer;
  try {
    viewer.emplace(fs, handle, size, area, attr, encoding);
  } catch (const std::bad_alloc&) {
    return;  // no memory for the window: nothing is drawn
  }
  // Out of the way: the console has no row 43 to park the cursor on, so it is also hidden there.
  console().setCursor(kParkRow, 0);
  console().setCursorVisible(false);
  viewer->run();
}

}  // namespace quern
