// An expected screen for golden tests: a background, then the texts and
// attributes a routine should leave, compared row by row with the console.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"

namespace quern::test {

class ExpectedScreen {
 public:
  ExpectedScreen(char ch, uint8_t attr) { cells_.fill(ch, attr); }
  explicit ExpectedScreen(const CellBuffer& cells) : cells_(cells) {}
  // Text given in UTF-8, keeping the attributes beneath.
  ExpectedScreen& text(int row, int col, const std::string& utf8) {
    for (char c : toCp866(utf8)) {
      cells_.put(row, col, c, cells_.attr(row, col));
      ++col;
    }
    return *this;
  }
  // Raw CP866 bytes, keeping the attributes beneath.
  ExpectedScreen& bytes(int row, int col, const std::string& cp866) {
    for (char c : cp866) {
      cells_.put(row, col, c, cells_.attr(row, col));
      ++col;
    }
    return *this;
  }
  ExpectedScreen& attrs(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cells_.put(r, c, cells_.ch(r, c), attr);
    return *this;
  }
  const CellBuffer& cells() const { return cells_; }

 private:
  CellBuffer cells_;
};

// Row by row, so a failure shows the row that differs in text or attributes.
inline void expectScreen(const CellBuffer& actual, const ExpectedScreen& expected) {
  for (int r = 0; r < CellBuffer::kRows; ++r) {
    EXPECT_EQ(actual.rowUtf8(r), expected.cells().rowUtf8(r)) << "text of row " << r;
    EXPECT_EQ(actual.rowAttrsHex(r), expected.cells().rowAttrsHex(r)) << "attributes of row " << r;
  }
}

// A text of the given byte values.
inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

inline std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A person who types the listed keys, one each time the program waits or
// looks for a key, and answers a look with nothing for the given number of
// looks first. It keeps the screen as it was at each wait or look; after the
// last key every wait or look ends the run.
class WatchingKeys : public KeySource {
 public:
  explicit WatchingKeys(std::vector<int> codes, int idleLooks = 0) : idleLooks_(idleLooks) {
    for (int c : codes) keys_.push_back(keyPressOf(c));
  }
  KeyPress wait() override {
    seen.push_back(console().cells());
    waits++;
    return next();
  }
  std::optional<KeyPress> look() override {
    seen.push_back(console().cells());
    if (idleLooks_ > 0) {
      --idleLooks_;
      return std::nullopt;
    }
    return next();
  }
  // Takes no time: the screen is kept, and the look answers.
  std::optional<KeyPress> waitFor(int) override { return look(); }
  bool pending() override { return false; }
  void drop() override { drops++; }

  std::vector<CellBuffer> seen;
  int waits = 0;
  int drops = 0;

 private:
  KeyPress next() {
    if (keys_.empty()) throw ProgramExit{3};
    KeyPress k = keys_.front();
    keys_.erase(keys_.begin());
    return k;
  }
  std::vector<KeyPress> keys_;
  int idleLooks_;
};

}  // namespace quern::test
