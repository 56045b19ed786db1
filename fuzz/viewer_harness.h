// The fast viewer over one file in memory that can shrink, grow or fail to
// read while it is shown, driven by a key script. Shared by the fuzz target and
// the test that replays its inputs.
//
// Input: four bytes of rectangle (top, left, height, width), a repeat count for
// the file's bytes (its high bit: the encoding decided from the file, else CP866), the script's length, the script,
// then the file's bytes. A script byte's low nibble picks an action: 0..12 the viewer's keys, 13 a character key, 14 a
// change of the file (high nibble: shrink, grow, fail the next reads, read again with a size that may lie), 15 an
// extended key the viewer does not know.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fault.h"
#include "fuzz/one_file_env.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/host/files.h"
#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"

namespace quern::fuzz {

struct ViewerRun {
  int top = 0, left = 0, bottom = 0, right = 0;
  // Read as CP866, every byte shown is a byte read; read as UTF-8, a character
  // without a glyph is shown as the mark, the very byte kUnread.
  TextEncoding encoding = TextEncoding::kCp866;
  std::string file;
  std::vector<uint8_t> script;
};

inline ViewerRun decodeViewerInput(const uint8_t* data, size_t size) {
  ViewerRun run;
  if (size < 6) return run;
  run.top = data[0] % 27 - 1;  // a row off the screen now and then
  run.left = data[1] % 82 - 1;
  run.bottom = run.top + data[2] % 27 - 1;
  run.right = run.left + data[3] % 82 - 1;
  const int repeat = 1 + data[4] % 16;
  if (data[4] & 0x80) run.encoding = TextEncoding::kDecide;
  const size_t scriptLength = std::min<size_t>(data[5], size - 6);
  run.script.assign(data + 6, data + 6 + scriptLength);
  std::string bytes(reinterpret_cast<const char*>(data + 6 + scriptLength), size - 6 - scriptLength);
  std::replace(bytes.begin(), bytes.end(), static_cast<char>(kUnread), static_cast<char>(kUnread - 1));
  for (int i = 0; i < repeat; ++i) run.file += bytes;
  return run;
}

// Types the script one key at a time; before each key checks what the viewer
// drew: nothing outside its rectangle, the attribute inside, no unread byte.
class ViewerScript final : public KeySource {
 public:
  ViewerScript(OneFileEnv& env, const ViewerRun& run, const CellBuffer& before)
      : env_(env), run_(run), before_(before) {}

  KeyPress wait() override {
    check();
    while (at_ < run_.script.size()) {
      const uint8_t op = run_.script[at_++];
      const uint8_t high = op >> 4;
      switch (op & 15) {
        case 13: return keyPressOf('a' + high);
        case 14: change(high); continue;
        case 15: return KeyPress{0, 0, static_cast<uint8_t>(0x85 + high)};
        default: return kKeys[op & 15];
      }
    }
    return keyPressOf(key::kEsc);
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }

  void check() const {
    const CellBuffer& now = console().cells();
    const int top = std::max(run_.top, 0), left = std::max(run_.left, 0);
    for (int r = 0; r < CellBuffer::kRows; ++r)
      for (int c = 0; c < CellBuffer::kCols; ++c) {
        const bool inside = r >= top && r <= run_.bottom && c >= left && c <= run_.right;
        if (!inside && (now.ch(r, c) != before_.ch(r, c) || now.attr(r, c) != before_.attr(r, c)))
          throw Fault{"a cell outside the rectangle changed"};
        if (inside && run_.encoding == TextEncoding::kCp866 && static_cast<uint8_t>(now.ch(r, c)) == kUnread)
          throw Fault{"an unread byte is shown"};
        if (inside && now.attr(r, c) != 0x1B) throw Fault{"a cell inside has another attribute"};
      }
  }

 private:
  static constexpr KeyPress kKeys[13] = {press::kHome,     press::kUp,        press::kPgUp,     press::kEnd,
                                         press::kDown,     press::kPgDn,      press::kLeft,     press::kRight,
                                         press::kCtrlLeft, press::kCtrlRight, press::kCtrlPgUp, press::kCtrlPgDn,
                                         press::fn(5)};

  void change(uint8_t how) {
    std::string& d = env_.data;
    switch (how % 4) {
      case 0:  // shrinks to a part of its size
        d.resize(d.size() * (how / 4) / 4);
        break;
      case 1:  // grows by a copy of itself, up to 1 MiB
        if (d.size() <= (1u << 20)) d += d + "\r\n";
        break;
      case 2: env_.failingReads = 1 + how / 4; break;
      default:  // reads work again; the size says what the file holds, half of it or more
        env_.failingReads = 0;
        env_.claimedSize = how / 4 == 0 ? std::nullopt : std::optional<uint64_t>(d.size() * (how / 4) / 2);
        break;
    }
  }

  OneFileEnv& env_;
  const ViewerRun& run_;
  const CellBuffer& before_;
  size_t at_ = 0;
};

// Runs the viewer over the input; throws a Fault when a promise breaks.
inline void exerciseViewer(const uint8_t* data, size_t size) {
  const ViewerRun run = decodeViewerInput(data, size);
  if (run.script.empty() && run.file.empty()) return;
  OneFileEnv env;
  env.data = run.file;
  DosFiles fs(env);
  Console& con = console();
  con.reset();
  for (int r = 0; r < CellBuffer::kRows; ++r)
    for (int c = 0; c < CellBuffer::kCols; ++c) con.cells().put(r, c, static_cast<char>(kUnread), 0x07);
  con.setCursor(3, 7);
  const CellBuffer before = con.cells();
  ViewerScript script(env, run, before);
  keyboard().setSource(&script);
  TVIEW(fs, OneFileEnv::kName, run.top, run.left, run.bottom, run.right, 0, run.encoding);
  keyboard().setSource(nullptr);
  script.check();
  if (con.row() != 3 || con.col() != 7 || !con.cursorVisible()) throw Fault{"the cursor is not put back"};
  if (env.largestRead > 32000) throw Fault{"a read larger than the window"};
}

}  // namespace quern::fuzz
