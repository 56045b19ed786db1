// What the widget harnesses share: a fuzz input read byte by byte, a key
// script of bytes that ends the program once it has run out, and the run of a
// widget as a program of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"

namespace quern::fuzz {

// The input's bytes in order; 0 past its end.
class ByteInput {
 public:
  ByteInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int signedByte() { return static_cast<int8_t>(byte()); }
  // The bytes not read yet.
  std::vector<uint8_t> rest() {
    std::vector<uint8_t> out(data_ + at_, data_ + size_);
    at_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Keys from a script of bytes, each made a key code by `keyOf`; once the
// script has run out, Esc a few times (it ends every menu and entry of ours),
// then the end of the program, as the demo's key list does.
class ByteKeys final : public KeySource {
 public:
  ByteKeys(std::vector<uint8_t> script, int (*keyOf)(uint8_t)) : script_(std::move(script)), keyOf_(keyOf) {}
  KeyPress wait() override {
    if (next_ < script_.size()) return keyPressOf(keyOf_(script_[next_++]));
    if (++extra_ > 64) throw ProgramExit{3};
    return keyPressOf(key::kEsc);
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  // The next byte of the script taken as the argument of the key before it.
  uint8_t argument() { return next_ < script_.size() ? script_[next_++] : 0; }

 private:
  std::vector<uint8_t> script_;
  int (*keyOf_)(uint8_t);
  size_t next_ = 0;
  int extra_ = 0;
};

// Each input a program of its own, whose errors end the call and never ask,
// drawing in the colours of our programs.
class WidgetRun {
 public:
  WidgetRun() {
    runtime_.errors().setAsker([](const Error&) { return Choice::Quit; });
    runtime_.console().setColour("W/B,GR+/R,N,N,W/N");
  }
  Runtime& runtime() { return runtime_; }

  // Runs `work(keys)` on the keys of `script`; false when the program ended
  // in it (the default error handling, or the script ran out).
  template <class Work>
  bool run(std::vector<uint8_t> script, int (*keyOf)(uint8_t), Work&& work) {
    ByteKeys keys(std::move(script), keyOf);
    runtime_.keyboard().setSource(&keys);
    bool ended = true;
    try {
      std::forward<Work>(work)(keys);
    } catch (const ProgramExit&) {
      ended = false;
    }
    runtime_.keyboard().setSource(nullptr);
    return ended;
  }

 private:
  Runtime runtime_;
};

}  // namespace quern::fuzz
