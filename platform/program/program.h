// A program built on the library starts here, in one line:
//
//   int main(int argc, char** argv) {
//     return quern::runProgram(kApplication, [] {
//       quern::WARNING("Склад открыт"_cp, {"Хорошо"_cp});
//       return 0;
//     }, quern::programOptions(argc, argv));
//   }
//
// runProgram makes the program's Runtime, puts its screen on the terminal (or in memory,
// headless, for tests), makes the default error handling ask through
// the alert box, defines what the application gives the library (Application),
// runs the body, and gives the terminal back on every way out: a return, an
// exception, "Завершить" in the alert box (ProgramExit, whose code becomes the
// program's exit code) and a signal (Ctrl-C, kill, a hangup).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The program's runtime (its screen, keys, files and variables), for the body.
#include "platform/core/value.h"
#include "platform/runtime/runtime.h"

namespace quern {

// The public variables and the routine that some of the library's routines
// read and an application defines; the library defines none of them. Only
// those given are defined, so a routine that needs one left out meets the
// default error handling, which names it ("Переменная не существует: ROWMSG",
// "Процедура не определена: MEMOUDF"). Texts are CP866 ("W+/B", "январь"_cp).
struct Application {
  // ROWMSG: the row of the message line (MSGLINE).
  std::optional<int> rowmsg;
  // MSGCOLOR: the colour string of the message line (MSGLINE).
  std::optional<std::string> msgcolor;
  // WARNCOLOR: the colour string of the file picker's warning (GETFILE).
  std::optional<std::string> warncolor;
  // MONTHES: the twelve month names in the nominative case, январь first (PREPDATE).
  std::optional<std::vector<std::string>> monthes;
  // MAINFON: the colour of the shaded background of the working screen (SUBTITLE).
  std::optional<std::string> mainfon;
  // COLOR1: the colour of the working screen's two windows (SUBTITLE).
  std::optional<std::string> color1;
  // MemoUDF: the memo viewer's key routine (VIEWTEXT), called with the mode,
  // line and column; 0 leaves the key to the viewer.
  std::function<int(int mode, int line, int col)> memoUdf;
};

// Every value of Application set to what a Russian application commonly uses:
// message line on row 24 in W+/B, warnings W+/R,N/W, the month names, the
// background W/B with windows W+/B,N/W, and a MemoUDF that leaves every key to
// the viewer. A starting point to change, never defined behind a program's back.
Application typicalApplication();

// Declares the given values as public variables of the current runtime and
// registers MemoUDF in its routine table. runProgram calls it.
void defineApplication(const Application& application);

// How the program meets its user.
struct ProgramOptions {
  enum class Screen {
    Auto,      // the terminal when standard input is one, else headless
    Terminal,  // the terminal; without one the program ends at once with exit code 2
    Headless,  // a blank 80x25 screen in memory, for tests
  };
  Screen screen = Screen::Auto;
  // Headless: the keys typed one at a time when the program waits for one;
  // when they run out, Esc is typed (a thousand times, then the program ends
  // with exit code 3). With keys, an error is asked in the alert box; without,
  // it ends the program as "Завершить" does.
  std::vector<KeyPress> keys;
  // Headless: the 25 screen rows (UTF-8) written to standard output when the
  // program first waits for a key past the end of `keys` (the screen those keys
  // led to), or at its end when it never does.
  bool printScreen = false;
  // Headless: the same screen as a picture (SVG) in this file, a regular one
  // (see ScreenPicture); a file that cannot be opened ends the program with
  // exit code 2 before anything else runs.
  std::string svgFile;
  // Runs in the program's runtime before its screen is set up, for what can end
  // the program at once with a line on the error output (a file to open that is
  // not there) while no terminal is taken; a value other than 0 ends the program
  // with that exit code.
  std::function<int()> beforeScreen;
  // The program's name, before runProgram's own lines on the error output
  // ("app: cannot write shot.svg").
  std::string program;
};

// The options of a program's tests on its command line: --headless, --keys
// LIST (as quern-demo takes it: Enter,Esc,Down,"text",...), --screen and
// --svg FILE; the program's name from argv[0].
// Anything else is left to the program and gives the default options; a bad
// key list is written to the error output and ends the program with exit code 2.
ProgramOptions programOptions(int argc, char** argv);

// Runs `body` as described at the top and returns the program's exit code:
// the body's value, ProgramExit's code, 1 after another exception (its
// message on the error output, after the terminal is given back), 2 when the
// terminal was asked for and cannot be used.
int runProgram(const Application& application, const std::function<int()>& body, const ProgramOptions& options = {});

}  // namespace quern
