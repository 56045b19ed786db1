// The screen as a picture: an SVG of the 80x25 cells in their 16 colours.
#pragma once

#include <string>

#include "platform/console/console.h"

namespace quern {

// Each cell is 10 x 20 units. Backgrounds are runs of rectangles per row; text
// glyphs sit in `<text>` runs with one x position per glyph, so the font's own
// advance never shifts a column; frame, block and shade characters are shapes
// (one `<path id="uXXXX">` per glyph, placed with `<use>`) that reach the cell's
// edges, so neighbouring cells join without gaps. A visible cursor is an
// underline (class "cursor") in the colour of its cell's text.
std::string screenSvg(const Console& console);

// The picture file of a run: opened at once, so a name that cannot be written
// is known before any work is done, and written once.
class ScreenPicture {
 public:
  // Only a regular file is taken, opened without waiting: a FIFO nobody reads
  // would block the run for ever, and a device is no picture.
  // A picture of `console`, written to the file at `path`.
  ScreenPicture(const std::string& path, const Console& console);
  ~ScreenPicture();
  ScreenPicture(const ScreenPicture&) = delete;
  ScreenPicture& operator=(const ScreenPicture&) = delete;
  bool opened() const { return fd_ >= 0; }
  // Writes the console as it stands, unless the picture was taken already;
  // false when writing failed.
  bool take();

 private:
  const Console& console_;
  int fd_ = -1;
  bool taken_ = false;
  bool ok_ = true;
};

}  // namespace quern
