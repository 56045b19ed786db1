// A headless screen for entry tests: on top of Headless, keys typed from a key
// list and the screen kept at every wait for a key; each SetUp() starts over
// with a fresh runtime.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {

// Types the keys of a list (see parseKeyList) and keeps the screen and the
// cursor as they were when each key was asked for. When the list runs out the
// run is stopped.
class WatchedKeys : public KeySource {
 public:
  struct Seen {
    CellBuffer cells;
    int row, col;
    Console::CursorShape shape;
  };
  void type(const std::string& list) {
    std::string error;
    auto parsed = parseKeyList(list, &error);
    ASSERT_TRUE(parsed) << error;
    keys_.insert(keys_.end(), parsed->begin(), parsed->end());
  }
  KeyPress wait() override {
    const Console& con = console();
    seen.push_back({con.cells(), con.row(), con.col(), con.cursorShape()});
    if (keys_.empty()) throw ProgramExit{3};
    KeyPress k = keys_.front();
    keys_.erase(keys_.begin());
    return k;
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  size_t left() const { return keys_.size(); }
  void reset() {
    keys_.clear();
    seen.clear();
  }
  std::vector<Seen> seen;

 private:
  std::vector<KeyPress> keys_;
};

struct HeadlessScreen : Headless {
  void SetUp() override {
    keys.reset();
    renew();
    keyboard().setSource(&keys);
    speaker().setBackend(&bells);
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  }
  // Columns [col, col + n) of a row of a screen kept, as UTF-8.
  static std::string cellsAt(const CellBuffer& cells, int r, int col, int n) {
    return screenToUtf8(cells.rowText(r).substr(static_cast<size_t>(col), static_cast<size_t>(n)));
  }
  std::string cellsAt(int r, int col, int n) const { return cellsAt(console().cells(), r, col, n); }
  WatchedKeys keys;
  RecordingSpeaker bells;
};

}  // namespace quern::test
