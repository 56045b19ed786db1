// The entry forms and the long-text editor over generated forms, texts and
// key scripts, with validation routines that change NUMGET, the form and the
// variables while the form runs. Shared by the fuzz target and the test that
// replays its findings.
//
// Input: a mode byte (bit 0: the long-text editor alone, else GETARRAY then
// SAYARRAY), then for the editor four signed bytes of rectangle, a byte of
// scale (bit 0: times 1,000,000) and the line length; for a form the field
// count, the first field and four bytes per field (kind, row, column, the
// picture or the window's size); then the key script to the end (a byte below
// 32 is a key of the entry, else a character; a field's value comes from the
// text of the script too).
//
// The promises, beyond the sanitizers' and the time limit: every call returns
// or meets the default error handling; the colour setting and the EXIT switch
// come back; the form's private variables end with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "fuzz/byte_input.h"
#include "fuzz/fault.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"
#include "platform/ui/text_editor.h"

namespace quern::fuzz {

inline int entryKey(uint8_t b) {
  static const int keys[32] = {key::kUp,
                               key::kDown,
                               key::kLeft,
                               key::kRight,
                               key::kHome,
                               key::kEnd,
                               key::kPgUp,
                               key::kPgDn,
                               key::kCtrlPgUp,
                               key::kCtrlPgDn,
                               key::kEnter,
                               key::kEsc,
                               key::kIns,
                               key::kDel,
                               key::kBackspace,
                               key::kCtrlY,
                               key::kCtrlW,
                               key::kSpace,
                               '0',
                               '9',
                               '.',
                               '-',
                               'T',
                               'N',
                               'a',
                               'Z',
                               '/',
                               '1',
                               key::kEnter,
                               key::kDown,
                               key::kUp,
                               key::kEsc};
  return b < 32 ? keys[b] : b;
}

inline Value fieldValue(uint8_t kind, const std::string& text) {
  switch (kind % 5) {
    case 0: return Value(text);
    case 1: return Value::num(static_cast<double>(text.size()) * 1.5);
    case 2: return Value(text.size() % 2 == 0);
    case 3: return Value();
    default: return Value(std::string(kind, 'x'));
  }
}

inline Value picture(uint8_t b) {
  static const char* pictures[8] = {"", "@S5", "@!", "99.99", "@K XXX", "@S", "AN!9", "LY"};
  return b % 9 == 8 ? Value() : Value(pictures[b % 8]);
}

// A validation routine: accepts, refuses once, moves NUMGET, or changes the form.
inline Value validation(uint8_t b) {
  switch (b % 6) {
    case 0: return Value();
    case 1: return Value::makeBlock([](std::vector<Value>&) { return Value(true); });
    case 2: {
      auto refused = std::make_shared<int>(0);
      return Value::makeBlock([refused](std::vector<Value>&) { return Value((*refused)++ > 0); });
    }
    case 3:
      return Value::makeBlock([b](std::vector<Value>&) {
        memvars().assign("NUMGET", Value::num(static_cast<double>(b / 6) - 10));
        return Value(true);
      });
    case 4:
      return Value::makeBlock([](std::vector<Value>&) {
        if (Value* form = memvars().find("XARRAY"); form && form->isList()) form->list()->resize(1);
        return Value(true);
      });
    default:
      return Value::makeBlock([](std::vector<Value>&) {
        memvars().assign("XARRAY", Value::makeList());
        return Value::num(1);
      });
  }
}

inline void exerciseEntry(const uint8_t* data, size_t size) {
  ByteInput in(data, size);
  const uint8_t mode = in.byte();
  WidgetRun widgets;

  if (mode & 1) {
    long top = in.signedByte(), left = in.signedByte(), bottom = in.signedByte(), right = in.signedByte();
    if (in.byte() & 1) top *= 1'000'000, left *= 1'000'000, bottom *= 1'000'000, right *= 1'000'000;
    const long lineLength = static_cast<long>(in.byte()) * (mode & 2 ? 1'000'000 : 1);
    std::string text;
    for (int i = 0; i < 64 && in.more(); ++i) {
      const uint8_t b = in.byte();
      text += b % 16 == 0 ? '\n' : static_cast<char>(b);
    }
    widgets.run(in.rest(), entryKey, [&](ByteKeys&) {
      editText(widgets.runtime().entry(), text, static_cast<int>(top), static_cast<int>(left),
               static_cast<int>(bottom), static_cast<int>(right), lineLength);
    });
    return;
  }

  const size_t count = in.byte() % 12;
  const Value first = in.byte() % 3 == 0 ? Value() : Value::num(in.signedByte());
  ValueList form;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t kind = in.byte(), row = in.byte(), col = in.byte(), extra = in.byte();
    const std::string name = "V" + std::to_string(i);
    memvars().declarePublic(name, fieldValue(kind, std::string(extra % 12, 'a' + static_cast<char>(i))));
    auto position = [](uint8_t b) { return Value::num(b < 200 ? b % 30 : (b - 200) * 1e8 - 2e9); };
    if (kind % 7 == 0) {
      form.push_back(Value::makeList({Value(name), Value("M"), Value(), Value(), position(row), position(col),
                                      position(static_cast<uint8_t>(row + extra)),
                                      position(static_cast<uint8_t>(col + extra)), Value()}));
    } else {
      form.push_back(Value::makeList({Value(name), Value("C"), Value(), Value(), position(row), position(col), Value(),
                                      picture(extra), validation(kind / 7)}));
    }
  }
  const Value formValue = Value::makeList(std::move(form));
  const std::string colourBefore = console().colourText();
  const bool ended = widgets.run(in.rest(), entryKey, [&](ByteKeys&) {
    FormOptions options;
    if (mode & 2) options.colour = "GR+/B,W+/R";
    if (!first.isNil()) options.first = static_cast<long>(first.num());
    GETARRAY(formValue, options);
    SAYARRAY(formValue);
  });
  if (console().colourText() != colourBefore) throw Fault{"the colour setting was not given back"};
  if (settings().on(Setting::Exit)) throw Fault{"the EXIT switch was not given back"};
  if (ended && memvars().find("NUMGET") != nullptr) throw Fault{"the form's variables outlived it"};
}

}  // namespace quern::fuzz
