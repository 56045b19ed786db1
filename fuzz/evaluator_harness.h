// The evaluator with every routine of the system behind it, over an
// expression and a key script given as one input: whatever the two ask, the
// run ends with a value or the default error handling ("Завершить" ends it
// with ProgramExit), never a crash, a hang or memory without end. Files are
// those of an in-memory folder, so no input reaches the disk. Shared by the
// fuzz target and the test that replays its findings.
//
// Input: the expression, then a NUL byte, then the key script: one key a byte
// (see kKeys), the bytes above the table typing the character they are.
#pragma once

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/routines.h"
#include "fuzz/mem_env.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/errors.h"
#include "platform/host/env.h"
#include "platform/host/files.h"
#include "platform/runtime/runtime.h"
#include "platform/script/expr.h"
#include "platform/script/memvars.h"

namespace quern::fuzz {

// The keys the library's screens know, by the byte that types them.
inline const std::vector<int>& scriptKeys() {
  static const std::vector<int> keys{key::kEnter,    key::kEsc,      key::kUp,        key::kDown,      key::kLeft,
                                     key::kRight,    key::kHome,     key::kEnd,       key::kPgUp,      key::kPgDn,
                                     key::kCtrlPgUp, key::kCtrlPgDn, key::kCtrlHome,  key::kCtrlEnd,   key::kIns,
                                     key::kSpace,    key::kDel,      key::kBackspace, key::kTab,       key::fn(1),
                                     key::fn(2),     key::fn(5),     key::fn(10),     23 /* Ctrl-W */, 25 /* Ctrl-Y */};
  return keys;
}

// The folder the routines see: a configuration file, text files of a few
// shapes and a table name that is no table.
inline void fillFolder(MemEnv& env, const std::string& dir) {
  env.put(dir + "/ATRIUM.INI", "BASEDIR = " + dir + "/DATA && the tables\r\nOTHER=1\r\n");
  env.put(dir + "/A.TXT", "first line\r\nsecond line\r\n\r\nlast without end");
  env.put(dir + "/LONG.TXT", std::string(3000, 'x') + "\r\n" + std::string(70, 'y'));
  env.put(dir + "/EMPTY.TXT", "");
  env.put(dir + "/DATA/QUERN.DBF", "not a table");
}

// Tones go nowhere: kept, they would pile up across inputs.
class SilentSpeaker final : public SpeakerBackend {
 public:
  void play(const Tone&) override {}
};

class EvaluatorHarness {
 public:
  EvaluatorHarness() {
    fillFolder(env_, env_.currentDir());
    std::cerr.setstate(std::ios::failbit);  // the "Завершить" reports of failing inputs cost more than the runs
  }

  void run(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    std::vector<KeyPress> keys;
    if (nul != std::string_view::npos)
      for (unsigned char b : input.substr(nul + 1))
        keys.push_back(b < scriptKeys().size() ? keyPressOf(scriptKeys()[b]) : keyPressOf(b));
    ScriptedKeys script(std::move(keys), 50);
    // Each input a program of its own over the same folder: nothing it leaves
    // (variables, open handles, the screen) reaches the next one.
    Runtime runtime(env_);
    demo::registerAllRoutines(runtime.routines());
    demo::defineApplicationPublics();
    runtime.errors().setAsker([](const Error&) { return Choice::Quit; });
    runtime.speaker().setBackend(&tones_);
    runtime.keyboard().setSource(&script);
    std::optional<Expression> program;
    try {
      program = Expression::parse(text, runtime.routines());
    } catch (const SyntaxError&) {
      return;
    }
    try {
      const Value v = program->evaluate(runtime.memvars());
      (void)literalForm(v);
    } catch (const ProgramExit&) {
    }
    if (!runtime.errors().callStack().empty()) __builtin_trap();  // a frame outlived its routine
  }

 private:
  MemEnv env_;
  SilentSpeaker tones_;
};

}  // namespace quern::fuzz
