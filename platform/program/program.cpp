/*
 * Runs a program's body inside a fresh Runtime and turns the ways out of it into an exit code.
 * programOptions reads the command line; runProgram then chooses the terminal or the screen in
 * memory, connects the keys and the error asker to it, and calls the body through guarded. The
 * order at the end matters: the terminal is given back before a failure is printed, and the
 * headless screen is taken while the runtime still lives.
 */
#include "platform/program/program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/console/alert.h"
#include "platform/console/keyboard.h"
#include "platform/console/svg.h"
#include "platform/console/terminal/terminal.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/script/routines.h"

namespace quern {

Application typicalApplication() {
  Application a;
  a.rowmsg = 24;
  a.msgcolor = "W+/B";
  a.warncolor = "W+/R,N/W";
  a.monthes =
      std::vector<std::string>{"январь"_cp, "февраль"_cp, "март"_cp,     "апрель"_cp,  "май"_cp,    "июнь"_cp,
                               "июль"_cp,   "август"_cp,  "сентябрь"_cp, "октябрь"_cp, "ноябрь"_cp, "декабрь"_cp};
  a.mainfon = "W/B";
  a.color1 = "W+/B,N/W";
  a.memoUdf = [](int, int, int) { return 0; };
  return a;
}

void defineApplication(const Application& a) {
  Memvars& vars = memvars();
  if (a.rowmsg) vars.declarePublic("ROWMSG", Value::fixed(*a.rowmsg));
  if (a.msgcolor) vars.declarePublic("MSGCOLOR", Value(*a.msgcolor));
  if (a.warncolor) vars.declarePublic("WARNCOLOR", Value(*a.warncolor));
  if (a.monthes) {
    ValueList months;
    for (const std::string& m : *a.monthes) months.emplace_back(m);
    vars.declarePublic("MONTHES", Value::makeList(std::move(months)));
  }
  if (a.mainfon) vars.declarePublic("MAINFON", Value(*a.mainfon));
  if (a.color1) vars.declarePublic("COLOR1", Value(*a.color1));
  // A MemoUDF registered earlier is kept, so a program can add its own routine before this runs.
  // The lambda copies the function, because the routine may be called after the Application is
  // gone.
  if (a.memoUdf && routineTable().find("MemoUDF") == nullptr) {
    routineTable().add(
        "MemoUDF", {"mode", "line", "col"}, "the memo viewer's key routine", [udf = a.memoUdf](RoutineArgs& args) {
          const auto number = [&](std::string_view name) { return intArg(args.values(), args.index(name), "MemoUDF"); };
          return Value::fixed(udf(number("mode"), number("line"), number("col")));
        });
  }
}

namespace {

void printScreen(const Console& con) {
  // puts ends each row with a newline.
  for (int r = 0; r < CellBuffer::kRows; ++r) std::puts(con.cells().rowUtf8(r).c_str());
  std::fflush(stdout);
}

// What `run` returns, or the code its way out gives: ProgramExit's, or 1 after
// another exception, whose message is kept in *failure.
int guarded(const std::function<int()>& run, std::string* failure) {
  // ProgramExit leaves *failure empty, so the caller prints nothing for it and only passes its
  // code on.
  try {
    return run();
  } catch (const ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& e) {
    *failure = e.what();
  } catch (...) {
    *failure = "an exception that is no std::exception";
  }
  return 1;
}

}  // namespace

ProgramOptions programOptions(int argc, char** argv) {
  ProgramOptions o;
  if (argc > 0) o.program = std::filesystem::path(argv[0]).filename().string();
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--headless") {
      o.screen = ProgramOptions::Screen::Headless;
    } else if (a == "--screen") {
      // An option that needs a value but stands last matches no branch and is passed over.
      o.printScreen = true;
    } else if (a == "--svg" && i + 1 < argc) {
      // The next argument is taken whatever it looks like: "--svg --screen" names a file
      // "--screen" and does not turn the screen output on.
      o.svgFile = argv[++i];
    } else if (a == "--keys" && i + 1 < argc) {
      std::string error;
      std::optional<std::vector<KeyPress>> keys = parseKeyList(argv[++i], &error);
      if (!keys) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        std::exit(2);
      }
      o.keys = std::move(*keys);
    }
  }
  return o;
}

int runProgram(const Application& application, const std::function<int()>& body, const ProgramOptions& options) {
  const bool headless = options.screen == ProgramOptions::Screen::Headless ||
                        (options.screen == ProgramOptions::Screen::Auto && !terminalAvailable());
  // Made before the runtime, so that they outlive what it closes at its end.
  std::optional<ScriptedKeys> scripted;
  std::optional<WhenKeysRunOut> keysThenScreen;
  std::unique_ptr<Terminal> terminal;
  std::optional<ScreenPicture> picture;
  Runtime runtime;
  Console& con = runtime.console();
  Keyboard& keys = runtime.keyboard();
  const std::string who = options.program.empty() ? "" : options.program + ": ";
  // The picture is made only when headless with a file named, so later tests of picture alone tell
  // whether one is wanted.
  if (headless && !options.svgFile.empty() && !picture.emplace(options.svgFile, con).opened()) {
    std::fprintf(stderr, "%scannot write %s\n", who.c_str(), options.svgFile.c_str());
    return 2;
  }
  if (options.beforeScreen) {
    std::string failure;
    // An exception here gives code 1 and so ends the program below, before a terminal is taken.
    const int code = guarded(options.beforeScreen, &failure);
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    if (code != 0) return code;
  }
  if (headless) {
    scripted.emplace(options.keys);
    keys.setSource(&*scripted);
    // The wrapper passes on the scripted keys and is put in only when there is something to output
    // once they run out.
    if (options.printScreen || picture)
      keys.setSource(&keysThenScreen.emplace(*scripted, [&] {
        if (picture && !picture->take())
          std::fprintf(stderr, "%swriting %s failed\n", who.c_str(), options.svgFile.c_str());
        if (options.printScreen) printScreen(con);
      }));
    // Keys stand for a person who can answer the alert box; without them
    // nobody can, and an error takes the "Завершить" path.
    if (!options.keys.empty())
      installAlertBox(runtime.errors(), con, keys);
    else
      runtime.errors().setAsker([](const Error&) { return Choice::Quit; });
  } else {
    terminal = std::make_unique<Terminal>();
    // Checked before install, so console and keyboard are never tied to an unusable terminal.
    if (!terminal->ok()) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr, "%sthe terminal cannot be used (TERM=%s)\n", who.c_str(), term ? term : "");
      return 2;
    }
    terminal->install(con, keys, runtime.speaker());
    // The asker refers to locals of this function. terminal is declared before runtime and so
    // destroyed after it, which keeps the reference valid as long as the runtime holds the asker.
    runtime.errors().setAsker([&terminal, &con, &keys](const Error& e) {
      const Choice c = alertError(e, con, keys);
      // The last words go to the error output after the terminal is given back.
      if (c == Choice::Quit) terminal->end();
      return c;
    });
  }

  std::string failure;
  // The application is defined inside the guard too, so an exception from that is reported like
  // one from the body.
  const int code = guarded(
      [&] {
        defineApplication(application);
        return body();
      },
      &failure);
  // After Quit in the alert box the asker has already called end(), so it has to bear a second
  // call.
  if (terminal) terminal->end();
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  // Covers a body that ended without waiting for a key past the scripted ones.
  if (keysThenScreen) keysThenScreen->runOut();
  std::fflush(stdout);
  return code;
}

}  // namespace quern
