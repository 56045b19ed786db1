/*
 * Cuts a text into the lines a memo shows. hardLines finds the breaks the user typed; memoLines
 * feeds each piece to one Splitter, calling endLine between pieces and finish after the last. The
 * Splitter builds one display line at a time and adds it to its list at a break. memoLineCount and
 * memoLine run the whole split on each call and keep nothing.
 */
#include "platform/core/memolines.h"

#include <algorithm>

#include "platform/core/text.h"

namespace quern {
namespace {

class Splitter {
 public:
  explicit Splitter(const MemoFormat& f)
      : width_(static_cast<size_t>(f.width)), tab_(static_cast<size_t>(std::max(1L, f.tabWidth))), wrap_(f.wordWrap) {}

  void put(char c) {
    if (cut_) return;
    if (c == '\t') {
      // Fixed before the loop, since a blank may wrap and empty the line: with tabs of 4, a line
      // of 5 characters gets 3 blanks and reaches 8.
      size_t n = tab_ - line_.size() % tab_;
      for (size_t i = 0; i < n; ++i) putOne(' ');
    } else {
      putOne(c);
    }
  }

  void endLine() {
    // A hard break straight after a soft one adds no empty line: at width 3, "abc" with a blank, a
    // line break and "x" gives "abc" and "x".
    if (!(afterWrap_ && line_.empty())) emit(line_);
    line_.clear();
    cut_ = afterWrap_ = false;
  }

  std::vector<std::string> finish() {
    if (!line_.empty()) emit(line_);
    return std::move(lines_);
  }

 private:
  void putOne(char c) {
    // The blanks at a soft break belong to neither line.
    if (afterWrap_ && line_.empty() && c == ' ') return;
    afterWrap_ = false;
    line_ += c;
    if (line_.size() <= width_) return;
    if (!wrap_) {
      line_.pop_back();
      cut_ = true;
      return;
    }
    size_t blank = line_.find_last_of(' ');
    std::string rest;
    // Breaking at leading blanks would emit an empty line, so they stay with the word: at width 4,
    // "  abcd" becomes "  ab" and "cd".
    if (blank == std::string::npos || blank == 0 || line_.find_first_not_of(' ') > blank) {
      rest = line_.substr(width_);  // one word wider than the line
      line_.resize(width_);
    } else {
      rest = line_.substr(blank + 1);
      line_.resize(line_.find_last_not_of(' ', blank) + 1);
    }
    emit(line_);
    line_.clear();
    afterWrap_ = true;
    // The rest is at most width_ characters, so replaying it cannot wrap again.
    for (char r : rest) putOne(r);
  }

  void emit(const std::string& line) { lines_.push_back(line); }

  size_t width_;
  size_t tab_;
  bool wrap_;
  std::string line_;
  bool cut_ = false;        // the rest of this line is not shown
  bool afterWrap_ = false;  // a soft break has just ended the line before
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string_view> hardLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> memoLines(std::string_view text, const MemoFormat& format) {
  // Must come before the Splitter: its width is unsigned, and with word wrap at width 0 putOne
  // would call itself without end.
  if (format.width < 1) return {};
  Splitter s(format);
  const std::vector<std::string_view> lines = hardLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) s.endLine();
    for (char c : lines[i]) s.put(c);
  }
  return s.finish();
}

long memoLineCount(std::string_view text, const MemoFormat& format) {
  return static_cast<long>(memoLines(text, format).size());
}

std::string memoLine(std::string_view text, long n, const MemoFormat& format) {
  std::vector<std::string> lines = memoLines(text, format);
  const std::string none;
  const std::string& line = n >= 1 && n <= static_cast<long>(lines.size()) ? lines[static_cast<size_t>(n - 1)] : none;
  return padRight(line, std::max(0L, format.width));
}

}  // namespace quern
