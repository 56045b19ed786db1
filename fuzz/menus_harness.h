// The browse view and the browse menus over generated lists, driven by a key
// script, with key handlers that change N, the lists and STOP while the menu
// runs and open menus of their own. Shared by the fuzz target and the test
// that replays its findings.
//
// Input: a byte choosing the menu (low two bits: READMENU with our handler,
// READMENU with a handler of the caller's, MULTIMENU, STATUSMENU; bit 2: a menu
// put together from CREATEMENU and BROWSEMENU by the caller instead, with the
// handler of the low bits), four signed bytes of rectangle and a byte of scale
// (bit 0: the rectangle times 1,000), the item count, FIRSTPUNKT, one byte per
// item (its kind), then the key script to the end. A script byte below 16 is a
// key of the menus; from 16 on, an action of the caller's handler (with the
// byte after it as its argument) before it hands the key on.
//
// The promises, beyond the sanitizers' and the time limit: every call returns
// or meets the default error handling; a menu gives back the screen and the
// colour setting it found; the results of our own handlers lie within the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/byte_input.h"
#include "fuzz/fault.h"
#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"

namespace quern::fuzz {

// A script byte below 16 is a key of the menus (a few of them ones they
// ignore); from 16 on, an action of the caller's handler, as a key code of its own.
inline int scriptKey(uint8_t b) {
  static const int keys[16] = {key::kUp,       key::kDown,     key::kPgUp,  key::kPgDn, key::kHome, key::kEnd,
                               key::kCtrlPgUp, key::kCtrlPgDn, key::kEnter, key::kEsc,  key::kLeft, key::kRight,
                               key::kSpace,    key::kIns,      '+',         '-'};
  return b < 16 ? keys[b] : 1000 + b;
}

inline Value itemOfKind(uint8_t kind, size_t i) {
  switch (kind % 8) {
    case 0: return Value();
    case 1: return Value("\\-");
    case 2: return Value("\\=");
    case 3: return Value("\\Off " + std::to_string(i));
    case 4: return Value(std::string(kind / 8 * 3, 'w'));
    case 5: return Value("\\");
    default: return Value("Item " + std::to_string(i + 1));
  }
}

inline Value menuList(size_t count, const std::vector<uint8_t>& kinds) {
  ValueList items;
  for (size_t i = 0; i < count; ++i) items.push_back(itemOfKind(i < kinds.size() ? kinds[i] : 6, i));
  return Value::makeList(std::move(items));
}

// What a handler of the caller's does before it hands the key on.
class CallersHandler {
 public:
  CallersHandler(ByteKeys& keys, void (*ours)(int), int depth) : keys_(keys), ours_(ours), depth_(depth) {}

  // The handler as a code block of the caller's.
  Value block() {
    return Value::makeBlock([this](std::vector<Value>& a) {
      (*this)(static_cast<int>(a[0].num()));
      return Value();
    });
  }

  void operator()(int key) {
    if (key < 1000) return ours_(key);
    const int action = (key - 1000 - 16) % 8;
    const uint8_t arg = keys_.argument();
    Memvars& vars = memvars();
    Value* menuArray = vars.find("MENUARRAY");
    switch (action) {
      case 0: {  // N anywhere: far off either end, 0, or near the list
        static const double far[4] = {1e9, -1e9, 0, 1e15};
        vars.assign("N", Value::num(arg < 4 ? far[arg] : static_cast<double>(static_cast<int8_t>(arg))));
        break;
      }
      case 1:  // a new menu array, shorter, longer or empty
        vars.assign("MENUARRAY", menuList(arg % 40, {}));
        break;
      case 2:  // the items of the menu array cut or grown in place
        if (menuArray && menuArray->isList()) menuArray->list()->resize(arg % 40, Value("grown"));
        break;
      case 3:  // the menu array as its own flags
        if (menuArray && menuArray->isList()) FORMMENUAR(0, arg % 80, *menuArray->list(), *menuArray->list());
        break;
      case 4: vars.assign("STOP", Value(arg % 2 == 0)); break;
      case 5:  // a menu of its own, a few deep at most
        if (depth_ < 3) {
          CallersHandler inner(keys_, HANDLEMENU, depth_ + 1);
          READMENU(arg % 20, arg % 50, arg % 20 + 3, arg % 50 + 10, menuList(arg % 7, {}),
                   {.firstItem = arg % 5, .userBlock = inner.block()});
        }
        break;
      case 6:  // LOGFLAG cut short
        if (Value* flags = vars.find("LOGFLAG"); flags && flags->isList()) flags->list()->resize(arg % 4);
        break;
      default:  // MARKED of another kind or length
        vars.assign("MARKED", arg % 2 ? Value::makeList(ValueList(arg % 9, Value(true))) : Value::num(arg));
        break;
    }
    ours_(key);  // an action code is no key of ours: it only redraws
  }

 private:
  ByteKeys& keys_;
  void (*ours_)(int);
  int depth_;
};

inline void exerciseMenus(const uint8_t* data, size_t size) {
  ByteInput in(data, size);
  const uint8_t mode = in.byte();
  int top = in.signedByte(), left = in.signedByte(), bottom = in.signedByte(), right = in.signedByte();
  if (in.byte() & 1) top *= 1000, left *= 1000, bottom *= 1000, right *= 1000;
  const size_t count = in.byte();
  const long first = in.signedByte();
  std::vector<uint8_t> kinds;
  for (size_t i = 0; i < count && in.more(); ++i) kinds.push_back(in.byte());
  std::vector<uint8_t> script = in.rest();

  WidgetRun widgets;  // (a speaker without a backend records its tones)
  const CellBuffer before = console().cells();
  const std::string colourBefore = console().colourText();
  const Value items = menuList(count, kinds);
  const bool withHandler = (mode & 3) == 1 || (mode & 4);
  Value result;
  const bool ended = widgets.run(std::move(script), scriptKey, [&](ByteKeys& keys) {
    if (mode & 4) {
      // The menu put together by the caller: its own variables and view.
      static void (*const ours[4])(int) = {HANDLEMENU, HANDLEMENU, MULTIMENUK, STATMENUKE};
      Memvars::Scope scope(memvars());
      Memvars& vars = memvars();
      vars.declarePrivate("MENUARRAY", items);
      vars.declarePrivate("N", Value::num(static_cast<double>(first)));
      vars.declarePrivate("MARKED",
                          (mode & 3) == 3 ? Value::makeList(ValueList(count, Value(false))) : Value::makeList());
      vars.declarePrivate("MARKARRAY", Value::makeList());
      vars.declarePrivate("FILLER", Value("*"));
      vars.declarePrivate("FILLPOSITI", Value::num(1));
      Value flags = Value::makeList(ValueList(count));
      FORMMENUAR(left, right, *items.list(), *flags.list());
      CallersHandler handler(keys, ours[mode & 3], 0);
      const auto view = CREATEMENU(top, left, bottom, right, items, flags);
      BROWSEMENU(*view, handler.block());
    } else if ((mode & 3) <= 1) {
      CallersHandler handler(keys, HANDLEMENU, 0);
      result = Value::num(static_cast<double>(
          READMENU(top, left, bottom, right, items,
                   {.firstItem = first, .title = "T", .userBlock = withHandler ? handler.block() : Value()})));
    } else if ((mode & 3) == 2) {
      result = listOfNumbers(MULTIMENU(top, left, bottom, right, items, {.firstItem = first}));
    } else {
      result = listOfStates(STATUSMENU(top, left, bottom, right, items, {.markArray = {true, false}}));
    }
  });
  if (!ended || (mode & 4)) return;
  if (!(console().cells() == before)) throw Fault{"the screen was not given back"};
  if (console().colourText() != colourBefore) throw Fault{"the colour setting was not given back"};
  if (withHandler) return;
  const double n = static_cast<double>(count);
  if (result.isNumber() && (result.num() < 0 || result.num() > n)) throw Fault{"READMENU past the list"};
  if (result.isList())
    for (const Value& v : *result.list())
      if (v.isNumber() && (v.num() < 1 || v.num() > n)) throw Fault{"MULTIMENU past the list"};
}

}  // namespace quern::fuzz
