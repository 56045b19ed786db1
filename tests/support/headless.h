// A headless screen for widget and menu tests: a runtime of the test's own,
// with its blank 80x25 screen, scripted keys, and the speaker's tones recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"
#include "tests/support/runtime.h"

namespace quern::test {

// A text n times over (a frame edge, a rule).
inline std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Headless : public WithRuntime {
 protected:
  Headless() { install(); }
  // The keys and the recorder go before the runtime does.
  ~Headless() override {
    keyboard().setSource(nullptr);
    speaker().setBackend(nullptr);
  }
  void renew() override {
    WithRuntime::renew();
    install();
  }
  // Keys typed one at a time when the program waits or looks for one; Esc after the last.
  void type(const std::vector<int>& codes) {
    for (int c : codes) keys_.add(keyPressOf(c));
  }
  size_t keysLeft() const { return keys_.left(); }
  std::string row(int r) const { return console().cells().rowUtf8(r); }
  // Columns [from, from + n) of a row, as UTF-8.
  std::string cells(int r, int from, int n) const {
    return screenToUtf8(console().cells().rowText(r).substr(static_cast<size_t>(from), static_cast<size_t>(n)));
  }
  uint8_t attr(int r, int c) const { return console().cells().attr(r, c); }
  const std::vector<Tone>& tones() const { return tones_.tones(); }

 private:
  void install() {
    keyboard().setSource(&keys_);
    speaker().setBackend(&tones_);
  }
  ScriptedKeys keys_;
  RecordingSpeaker tones_;
};

}  // namespace quern::test
