// quern-pack: started in the folder that holds ATRIUM.INI; --dry-run only shows what a run would do.
#include <cstdio>
#include <cstring>

#include "packer/packer.h"
#include "packer/progress.h"
#include "platform/console/console.h"
#include "platform/core/errors.h"
#include "platform/console/stream_backend.h"
#include "platform/table/tables.h"
#include "platform/console/terminal/terminal.h"
#include "platform/host/plan_env.h"

namespace {

constexpr const char* kUsage =
    "usage: quern-pack [--dry-run | --help | --version]\n"
    "Run in the folder that holds ATRIUM.INI: deletes the *.cdx indexes of the\n"
    "database folder named by its BASEDIR line, packs QUERN.DBF and every table it\n"
    "lists, compacts their memo files and prints the size report.\n"
    "--dry-run prints the report the run would print now and changes no file.\n"
    "Exit codes: 0 complete run, 1 ended by the error handling or no database\n"
    "folder, 2 bad usage, 3 the report could not be written.\n"
    "See quern-pack(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // A closed standard stream would hand its number to the next file opened,
  // and the report would be written into a table: each gets /dev/null, and a
  // closed standard output is a lost report.
  const bool reportLost = quern::guardStandardStreams();
  const bool dryRun = argc == 2 && std::strcmp(argv[1], "--dry-run") == 0;
  if (argc > 1 && !dryRun) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("quern-pack %s\n", QUERN_VERSION);
      return 0;
    }
    // Anything else is refused before any work, so a mistyped command packs nothing.
    std::fputs(kUsage, stderr);
    return 2;
  }
  // --dry-run: the same run over a view of the folder that nothing can change;
  // the report gives the sizes the work would leave.
  quern::PlanEnv plan(quern::hostEnv());
  if (dryRun) {
    quern::setProgramEnv(plan);
    quern::tables().planOnly(plan);
  }
  quern::StreamBackend out(stdout, stderr);
  quern::console().setBackend(&out);
  quern::setBeforeErrorOutput([&] { out.endLine(); });
  quern::installTerminalAlerts();
  quern::ProgressLine progress(out);
  quern::tables().setProgressObserver(
      [&](const std::string& file, const char* what, double fraction) { progress.update(file, what, fraction); });
  int code = 0;
  try {
    code = quern::MAIN();
    // The catalog stays open to the end of the run; closing it here, still under
    // the error handling, lets nothing that is due escape it.
    quern::tables().closeAll();
  } catch (const quern::ProgramExit& exit) {
    code = exit.code;
  }
  out.finish();
  if (const std::string lost = quern::reportLostBecause(reportLost); !lost.empty()) {
    std::fprintf(stderr, "quern-pack: the report could not be written to the standard output (%s)\n", lost.c_str());
    return 3;
  }
  return code;
}
