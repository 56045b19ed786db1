// quern-browse: a text-mode browser for the article database.
//
//   quern-browse [DIR | TABLE.DBF]
//   quern-browse --csv TABLE.DBF [--deleted] > out.csv
//   quern-browse --headless [--keys LIST] [--screen] [--svg FILE] [DIR | TABLE.DBF]
#include <quern/packer/packer.h>
#include <quern/platform/console/keyboard.h>
#include <quern/platform/console/terminal/terminal.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/core/errors.h>
#include <quern/platform/core/text.h>
#include <quern/platform/host/files.h>
#include <quern/platform/program/program.h>
#include <quern/platform/runtime/runtime.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "csv.h"
#include "database.h"

namespace {

using namespace quern;

constexpr const char* kUsage =
    "usage: quern-browse [DIR | TABLE.DBF]\n"
    "       quern-browse --csv TABLE.DBF [--deleted] > out.csv\n"
    "       quern-browse --headless [--keys LIST] [--screen] [--svg FILE] [DIR | TABLE.DBF]\n"
    "       quern-browse -h | --help | --version\n"
    "Shows the tables, records and memos of a DBF/FPT database, read only.\n"
    "Without an argument, in the folder that holds ATRIUM.INI: the database quern-pack\n"
    "packs; DIR: the tables its QUERN.DBF lists (or every table in it); TABLE.DBF: one table.\n"
    "  --csv TABLE.DBF  the table as CSV in UTF-8 on standard output (--deleted: with\n"
    "                   the records marked as deleted)\n"
    "  --headless       no terminal: an 80x25 screen in memory, keys from --keys\n"
    "  --keys LIST      keys typed one at a time: Enter,Esc,Down,F4,\"text\",...\n"
    "  --screen, --svg FILE  the screen the keys led to, as text or as a picture\n"
    "Exit codes: 0 done, 1 no database or table (or ended by the error handling),\n"
    "2 bad usage, 3 the CSV could not be written. See quern-browse(1).\n";

// What the command line asked for. An empty optional means the option was not given, which differs
// from one given with an empty value.
struct Options {
  std::optional<std::string> csv;
  bool deleted = false;
  bool headless = false;
  bool screen = false;
  std::optional<std::string> svg;
  std::optional<std::vector<KeyPress>> keys;
  std::optional<std::string> where;
};

// Returns an exit code when the program should end at once, 0 after --help or --version and 2
// after bad usage, and nothing when it should go on with the options in `o`. Arguments are taken
// from left to right, so --help ends the run before any later mistake is seen.
std::optional<int> parse(int argc, char** argv, Options* o) {
  // Takes the argument after the option and moves the caller's index onto it, so the loop does not
  // read it again as an option or a path. When there is none, i has already been advanced, and
  // argv[i - 1] is the option to name in the message.
  auto value = [&](int& i, const char* what) -> std::optional<std::string> {
    if (++i >= argc) {
      std::fprintf(stderr, "quern-browse: %s needs %s\n", argv[i - 1], what);
      return std::nullopt;
    }
    return std::string(argv[i]);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("quern-browse %s\n", QUERN_VERSION);
      return 0;
    }
    if (a == "--csv") {
      // The test is whether a value was there, not whether it is empty: "--csv" as the last
      // argument ends with 2, while an empty string after it is accepted here.
      if (!(o->csv = value(i, "a table"))) return 2;
    } else if (a == "--deleted") {
      o->deleted = true;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--screen") {
      o->screen = true;
    } else if (a == "--svg") {
      if (!(o->svg = value(i, "a file name"))) return 2;
    } else if (a == "--keys") {
      const auto list = value(i, "a list");
      if (!list) return 2;
      std::string error;
      if (!(o->keys = parseKeyList(*list, &error))) {
        std::fprintf(stderr, "quern-browse: %s\n", error.c_str());
        return 2;
      }
    } else if (a.starts_with("--") || (a.size() > 1 && a[0] == '-' && std::isalpha(static_cast<unsigned char>(a[1])))) {
      // As the other programs do: a line naming it, escaped so that it cannot retitle or clear the terminal.
      std::fprintf(stderr, "quern-browse: unknown option %s\n%s", escapeControls(a).c_str(), kUsage);
      return 2;
    } else if (o->where) {
      std::fprintf(stderr, "quern-browse: unexpected argument %s\n%s", escapeControls(a).c_str(), kUsage);
      return 2;
    } else {
      // A lone "-" or a name such as "-5" also arrives here, since a single dash makes an option
      // only when a letter follows it.
      o->where = a;
    }
  }
  // This has to wait until the whole line is read, because the options may come in any order.
  // --csv names its own table and uses no screen, so a separate path or --headless contradicts it.
  if (o->csv && (o->where || o->headless)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return std::nullopt;
}

// Returns the exit codes of the usage text: 1 when the table cannot be opened or read to its end,
// 3 when the output fails, 0 otherwise. Messages go to the error output, so they never mix with
// the CSV.
int exportToStandardOutput(const Options& o) {
  const bool closed = guardStandardStreams();
  std::unique_ptr<table::TableReader> r;
  if (const table::Failure f = table::TableReader::openNamed(files().env(), hostNameToCp866(*o.csv), &r)) {
    std::fprintf(stderr, "quern-browse: %s: %s\n", o.csv->c_str(), toUtf8(browse::failureReason(f)).c_str());
    return 1;
  }
  browse::CsvOptions options;
  options.withDeleted = o.deleted;
  const browse::CsvResult result = browse::writeCsv(
      *r, [](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size(); },
      options);
  // A read failure is told apart before the output is checked, as it has its own code. The rows
  // written up to then have already been sent.
  if (result == browse::CsvResult::ReadFailed) {
    std::fprintf(stderr, "quern-browse: %s could not be read to its end (changed meanwhile?)\n", o.csv->c_str());
    return 1;
  }
  // fwrite may only have filled the stdio buffer, so a full disk can show up as late as the flush.
  // Without fflush and ferror here a truncated file could end with code 0.
  if (closed || result != browse::CsvResult::Done || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quern-browse: the CSV could not be written to the standard output\n");
    return 3;
  }
  return 0;
}

// Chooses the way to open from the argument: none means the configured database, a regular file
// one table, anything else that exists a folder. A missing "goods.dbf" is reported as a table and
// a missing "goods" as a folder. The reason is printed here, so the caller needs only the empty
// result.
std::optional<browse::Database> openDatabase(const Options& o) {
  std::string why;
  std::optional<browse::Database> db;
  if (!o.where) {
    db = browse::configuredDatabase(&why);
  } else {
    DirEntry e;
    const bool there = files().env().stat(*o.where, &e).isOk();
    // A name that is not there is a table when it says so by its extension, so the message names a table.
    const bool file = there ? e.regular : upper(*o.where).ends_with(".DBF");
    db = file ? browse::oneTable(*o.where, &why) : browse::folderDatabase(*o.where, &why);
  }
  if (!db) std::fprintf(stderr, "quern-browse: %s; nothing to show\n", why.c_str());
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quern;
  Options o;
  // The optional is tested, not the number in it, so the 0 of --help also ends the program.
  if (auto code = parse(argc, argv, &o)) return *code;
  ProgramOptions program;
  program.program = "quern-browse";
  // Headless is the starting value and serves both --csv and --headless; the terminal is chosen
  // further down, once one is known to be there.
  program.screen = ProgramOptions::Screen::Headless;
  if (o.csv)
    return runProgram(
        {}, [&o] { return exportToStandardOutput(o); }, program);
  if (!o.headless) {
    // Checked before runProgram, so that a run without a terminal ends with a plain message and
    // code 2.
    if (!terminalAvailable()) {
      std::fprintf(stderr, "quern-browse: no terminal here (for scripts: quern-browse --csv TABLE.DBF)\n");
      return 2;
    }
    program.screen = ProgramOptions::Screen::Terminal;
  }
  program.keys = o.keys.value_or(std::vector<KeyPress>{});
  program.printScreen = o.screen;
  program.svgFile = o.svg.value_or("");
  // The database is opened before the terminal is taken, so that why there is none is read on the error output.
  std::optional<browse::Database> db;
  // Both callbacks hold `db` by reference, so it lives in main until runProgram returns. This one
  // fills it and gives 1 when there is no database; the one below dereferences it without a test
  // and so depends on this having succeeded.
  program.beforeScreen = [&] { return (db = openDatabase(o)) ? 0 : 1; };
  // The browser defines what it gives the library itself, as its tests run it.
  return runProgram(
      {}, [&db] { return browse::runBrowser(*db); }, program);
}
