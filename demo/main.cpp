// quern-demo: evaluates an expression that calls any routine of the system and
// prints its value, then the screen, attributes, tones and cursor on request.
//
//   quern-demo [--headless] [--keys LIST] [--screen] [--attrs] [--tones] [--svg FILE] EXPR
//   quern-demo --list | -h | --help | --version
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/gallery.h"
#include "demo/routines.h"
#include "demo/samples.h"
#include "platform/console/alert.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/console/svg.h"
#include "platform/console/terminal/terminal.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/expr.h"

namespace {

using namespace quern;

constexpr const char* kUsage =
    "usage: quern-demo [--headless] [--keys LIST] [--screen] [--attrs] [--tones] [--svg FILE] EXPR\n"
    "       quern-demo --list | -h | --help | --version | --gallery\n"
    "  EXPR      expressions separated by ';', e.g. 'CENTER(0, 80, \"abc\")'; one that\n"
    "            starts with '-' and a letter goes after '--'\n"
    "  --headless  no terminal: a blank 80x25 screen in memory\n"
    "  --keys LIST keys typed one at a time when the program waits or looks for one:\n"
    "              Enter,Esc,Up,Down,F1..F10,Alt-A,Ctrl-PgUp,a,\"text\",...\n"
    "  --screen  print the 25 screen rows     --attrs  print their attributes in hex\n"
    "  --tones   print the tones sounded\n"
    "  --svg FILE  the screen as an SVG picture: as the --keys led to it when the\n"
    "              program first waits for one more, else as the run ends\n"
    "  --list    print every routine with its arguments, by module\n"
    "  --gallery the library's gallery, what quern-demo alone starts on a terminal\n"
    "Exit codes: 0 evaluated, 1 ended by the error handling, 2 bad usage, syntax\n"
    "error or unknown routine, 3 the key list ran out, 4 the standard output could\n"
    "not be written. See quern-demo(1).\n";

// The exit code when standard output could not be written.
constexpr int kLostOutput = 4;

// A text from the command line or the environment as the error output shows
// it: control bytes escaped, so a name cannot retitle or clear the terminal.
std::string shown(std::string_view text) { return escapeControls(text); }

struct Options {
  bool headless = false;
  bool screen = false;
  bool attrs = false;
  bool tones = false;
  std::optional<std::vector<KeyPress>> keys;
  std::optional<std::string> svg;
  bool list = false;
  bool gallery = false;
  std::string expr;
};

// Returns an exit code when the program must stop at once.
std::optional<int> parseOptions(int argc, char** argv, Options* o) {
  std::vector<std::string> rest;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A dash with a letter or a second dash is an option; any other
    // argument (-5, -(1), "A") is the expression.
    const bool option = a.size() >= 2 && a[0] == '-' && (a[1] == '-' || std::isalpha(static_cast<unsigned char>(a[1])));
    if (optionsDone || !option) {
      rest.push_back(a);
    } else if (a == "--") {
      optionsDone = true;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--screen") {
      o->screen = true;
    } else if (a == "--attrs") {
      o->attrs = true;
    } else if (a == "--tones") {
      o->tones = true;
    } else if (a == "--keys" || a.starts_with("--keys=")) {
      std::string list;
      if (a == "--keys") {
        if (++i >= argc) {
          std::fprintf(stderr, "quern-demo: --keys needs a list\n");
          return 2;
        }
        list = argv[i];
      } else {
        list = a.substr(7);
      }
      std::string error;
      o->keys = parseKeyList(list, &error);
      if (!o->keys) {
        std::fprintf(stderr, "quern-demo: %s\n", shown(error).c_str());
        return 2;
      }
    } else if (a == "--svg") {
      if (++i >= argc) {
        std::fprintf(stderr, "quern-demo: --svg needs a file name\n");
        return 2;
      }
      o->svg = argv[i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("quern-demo %s\n", QUERN_VERSION);
      return 0;
    } else if (a == "--list") {
      o->list = true;
    } else if (a == "--gallery") {
      o->gallery = true;
    } else {
      // An expression that starts like an option goes after a "--" argument.
      std::fprintf(stderr,
                   "quern-demo: unknown option %s (an EXPR that starts with \"-\" and a letter goes after \"--\")\n%s",
                   shown(a.substr(0, 40)).c_str(), kUsage);
      return 2;
    }
  }
  if (argc == 1) {
    if (terminalAvailable())
      o->gallery = true;
    else
      std::fputs("quern-demo: the gallery needs a terminal (standard input is none, or TERM is unset or dumb)\n",
                 stderr);
  }
  if (o->list || o->gallery) {
    if (rest.empty() && !(o->list && o->gallery)) return std::nullopt;
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (rest.size() != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  o->expr = rest[0];
  return std::nullopt;
}

// The listed keys first, then the person at the terminal.
class KeysThenTerminal : public KeySource {
 public:
  KeysThenTerminal(std::vector<KeyPress> keys, KeySource& then) : keys_(keys.begin(), keys.end()), then_(then) {}
  KeyPress wait() override {
    if (keys_.empty()) return then_.wait();
    KeyPress k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::optional<KeyPress> look() override {
    if (keys_.empty()) return then_.look();
    return wait();
  }
  bool pending() override { return keys_.empty() && then_.pending(); }
  void drop() override { then_.drop(); }

 private:
  std::deque<KeyPress> keys_;
  KeySource& then_;
};

// Sounds through another backend and keeps a record for --tones.
class RecordingTee : public SpeakerBackend {
 public:
  RecordingTee(SpeakerBackend& out, RecordingSpeaker& record) : out_(out), record_(record) {}
  void play(const Tone& t) override {
    record_.play(t);
    out_.play(t);
  }

 private:
  SpeakerBackend& out_;
  RecordingSpeaker& record_;
};

// Every routine the evaluator knows, by module: its name with the arguments a
// caller writes, and a few words of what it does.
void printRoutines(const RoutineTable& table) {
  std::string module;
  bool first = true;
  for (const RoutineTable::Entry& e : table.entries()) {
    if (first || e.doc.module != module) {
      module = e.doc.module;
      std::printf("%s%s\n", first ? "" : "\n", module.c_str());
      first = false;
    }
    std::string call = e.name + "(" + e.doc.arguments + ")";
    std::printf("  %-44s %s\n", call.c_str(), e.doc.summary.c_str());
  }
}

void printSections(const Options& o, const Console& con, const RecordingSpeaker& tones) {
  if (o.screen) {
    std::puts("--- screen");
    for (int r = 0; r < CellBuffer::kRows; ++r) std::puts(con.cells().rowUtf8(r).c_str());
  }
  if (o.attrs) {
    std::puts("--- attrs");
    for (int r = 0; r < CellBuffer::kRows; ++r) std::puts(con.cells().rowAttrsHex(r).c_str());
  }
  if (o.tones) {
    std::puts("--- tones");
    for (const Tone& t : tones.tones()) std::printf("%d %d\n", t.frequency, t.ticks);
  }
  if (o.screen || o.attrs)
    std::printf("--- cursor %d %d %s\n", con.row(), con.col(), con.cursorVisible() ? "on" : "off");
}

// The exit code once standard output is written: what was not written (a full
// disk, a closed pipe) is a failure, whatever went before.
int afterOutput(int code) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  std::fputs("quern-demo: the standard output could not be written\n", stderr);
  return code == 0 ? kLostOutput : code;
}

}  // namespace

int main(int argc, char** argv) {
  // An empty TMPDIR names no folder; unset, it leaves the usual one.
  if (const char* tmp = std::getenv("TMPDIR"); tmp && !*tmp) ::unsetenv("TMPDIR");
  Options o;
  if (auto code = parseOptions(argc, argv, &o)) return afterOutput(*code);

  // Made before the runtime, so that they outlive what it closes at its end.
  RecordingSpeaker tones;
  std::optional<ScriptedKeys> scripted;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<KeysThenTerminal> keysFirst;
  std::unique_ptr<RecordingTee> tee;
  std::optional<WhenKeysRunOut> keysThenPicture;
  std::optional<ScreenPicture> picture;

  Runtime runtime;
  demo::registerAllRoutines(runtime.routines());
  if (o.list) {
    printRoutines(runtime.routines());
    return afterOutput(0);
  }
  demo::defineApplicationPublics();

  std::optional<Expression> program;
  try {
    if (!o.gallery) program = Expression::parse(o.expr, runtime.routines());
  } catch (const UnknownRoutine& e) {
    std::fprintf(stderr, "quern-demo: unknown routine %s\n", shown(e.name()).c_str());
    return 2;
  } catch (const SyntaxError& e) {
    std::fprintf(stderr, "quern-demo: syntax error at character %zu: %s\n", e.position() + 1, shown(e.what()).c_str());
    return 2;
  }

  // The picture's file is opened before the run, so a name that cannot be
  // written is known before any work is done.
  if (o.svg) {
    picture.emplace(*o.svg, runtime.console());
    if (!picture->opened()) {
      std::fprintf(stderr, "quern-demo: cannot write %s\n", shown(*o.svg).c_str());
      return 2;
    }
  }

  if (!o.headless && !terminalAvailable()) {
    std::fprintf(stderr, "quern-demo: no terminal here; running headless\n");
    o.headless = true;
  }

  Keyboard& keys = runtime.keyboard();
  if (o.headless) {
    scripted.emplace(o.keys.value_or(std::vector<KeyPress>{}));
    keys.setSource(&*scripted);
    // Its outcome is told at the end, where the picture is asked for once more.
    if (picture && o.keys) keys.setSource(&keysThenPicture.emplace(*scripted, [&picture] { picture->take(); }));
    runtime.speaker().setBackend(&tones);
    // A listed key stands for a person who can answer the alert box; without
    // one nobody can, and an error takes the "Завершить" path.
    if (o.keys)
      installAlertBox(runtime.errors(), runtime.console(), keys);
    else
      runtime.errors().setAsker([](const Error&) { return Choice::Quit; });
  } else {
    terminal = std::make_unique<Terminal>();
    if (!terminal->ok()) {
      std::fprintf(stderr, "quern-demo: the terminal cannot be used (TERM=%s)\n", shown(std::getenv("TERM")).c_str());
      return 2;
    }
    terminal->install(runtime.console(), keys, runtime.speaker());
    // A show killed midway leaves no sample files behind.
    setSignalCleanup(&demo::ScratchFolder::removeOnSignal);
    if (o.keys) {
      keysFirst = std::make_unique<KeysThenTerminal>(*o.keys, terminal->keys());
      keys.setSource(keysFirst.get());
    }
    tee = std::make_unique<RecordingTee>(terminal->speaker(), tones);
    runtime.speaker().setBackend(tee.get());
    runtime.errors().setAsker([&terminal, &runtime](const Error& e) {
      Choice c = alertError(e, runtime.console(), runtime.keyboard());
      // The last words go to the error output after the terminal is given back.
      if (c == Choice::Quit) terminal->end();
      return c;
    });
  }

  int code = 0;
  std::optional<Value> result;
  try {
    if (o.gallery)
      code = demo::runGallery();
    else
      result = program->evaluate(runtime.memvars());
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  if (terminal) terminal->end();
  keys.setSource(nullptr);
  runtime.speaker().setBackend(nullptr);

  if (code == 3)
    std::fprintf(stderr, "quern-demo: the key list ran out and 1000 more waits for a key got Esc; stopped\n");
  if (result) std::puts(screenToUtf8(literalForm(*result)).c_str());
  printSections(o, runtime.console(), tones);
  code = afterOutput(code);
  if (picture && !picture->take()) {
    std::fprintf(stderr, "quern-demo: writing %s failed\n", shown(*o.svg).c_str());
    if (code == 0) code = 2;
  }
  return code;
}
