// An expected screen for golden tests: a background, then the texts and
// attributes a routine should leave, compared row by row with the console.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/console/console.h"
#include "platform/core/cp866.h"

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

}  // namespace quern::test
