// The memo line splitter: a text cut into display lines of a width, as a memo
// is shown in a rectangle. CR LF, a lone LF or a lone CR ends a line; a tab
// moves to the next multiple of the tab width; with word wrap a line too long
// breaks after its last blank that fits (the blanks at the break are dropped),
// and a word longer than the width is cut at the width; without it the rest of
// a long line is not shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quern {

struct MemoFormat {
  long width = 79;    // below 1: no lines at all
  long tabWidth = 4;  // below 1 counts as 1
  bool wordWrap = true;
};

// The lines of a text as the user broke them, without their line breaks; the
// empty text is one empty line.
std::vector<std::string_view> hardLines(std::string_view text);

// Every display line, as long as its text (a line keeps the blanks it ends with
// unless it was broken there).
std::vector<std::string> memoLines(std::string_view text, const MemoFormat& format);
// The number of display lines; the empty text has none.
long memoLineCount(std::string_view text, const MemoFormat& format);
// Display line n (from 1) padded to the width; blanks for a line past the end.
std::string memoLine(std::string_view text, long n, const MemoFormat& format);

}  // namespace quern
