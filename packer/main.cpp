// quern-pack: started in the folder that holds ATRIUM.INI; --dry-run only shows what a run would do.
#include <csignal>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <optional>
#include <string>

#include "packer/packer.h"
#include "packer/progress.h"
#include "platform/console/stream_backend.h"
#include "platform/console/terminal/terminal.h"
#include "platform/core/text.h"
#include "platform/host/plan_env.h"
#include "platform/runtime/runtime.h"

namespace {

constexpr const char* kUsage =
    "usage: quern-pack [--dry-run | -h | --help | --version]\n"
    "Run in the folder that holds ATRIUM.INI: deletes the *.cdx indexes of the\n"
    "database folder named by its BASEDIR line, packs QUERN.DBF and every table it\n"
    "lists, compacts their memo files and prints the size report.\n"
    "--dry-run prints the report the run would print now and changes no file.\n"
    "Exit codes: 0 every listed table that exists was packed, 1 ended by the error\n"
    "handling or no database folder, 2 bad usage, 3 the report could not be written,\n"
    "4 a table or the catalog was passed over, in use by another program.\n"
    "See quern-pack(1).\n";

}  // namespace

int main(int argc, char** argv) {
  namespace exitcode = quern::exitcode;
  // A closed standard stream would hand its number to the next file opened,
  // and the report would be written into a table: each gets /dev/null, and a
  // closed standard output is a lost report.
  const bool reportLost = quern::guardStandardStreams();
  // A reader of the report that went away (a pipe) must not end the run half
  // way: the writes fail instead, and the report counts as lost.
  std::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
  // Each table's rewrite takes buffers of about a megabyte and gives them
  // back: kept in the heap, the next table reuses their pages instead of
  // having fresh ones faulted in and zeroed. The peak stays one table's.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  const std::string first = argc > 1 ? argv[1] : "";
  const bool alone = argc == 2;
  if (alone && (first == "--help" || first == "-h")) {
    std::fputs(kUsage, stdout);
    return exitcode::kComplete;
  }
  if (alone && first == "--version") {
    std::printf("quern-pack %s\n", QUERN_VERSION);
    return exitcode::kComplete;
  }
  const bool dryRun = alone && first == "--dry-run";
  if (argc > 1 && !dryRun) {
    // Anything else is refused before any work, so a mistyped command packs nothing.
    const bool known = first == "--help" || first == "-h" || first == "--version" || first == "--dry-run";
    // Escaped: a mistyped argument cannot retitle or clear the terminal.
    const std::string bad = quern::escapeControls(known ? argv[2] : first);
    std::fprintf(stderr, "quern-pack: %s %.60s\n%s", bad.starts_with("-") ? "unknown option" : "unexpected argument",
                 bad.c_str(), kUsage);
    return exitcode::kUsage;
  }
  // Made before the runtime, so that they outlive what it closes at its end.
  quern::StreamBackend out(stdout, stderr);
  quern::ProgressLine progress(out);
  // --dry-run: the same run over a view of the folder that nothing can change;
  // the report gives the sizes the work would leave.
  quern::PlanEnv plan(quern::hostEnv());
  std::optional<quern::Runtime> runtime;
  if (dryRun)
    runtime.emplace(plan);
  else
    runtime.emplace(quern::hostEnv());
  runtime->console().setBackend(&out);
  // A note begins on a line of its own, also when both outputs are one terminal or file.
  // It also comes after the lines of the tables whose switches wait.
  runtime->errors().setBeforeOutput([&] {
    runtime->tables().finishSwitches();
    out.endLine();
  });
  quern::installTerminalAlerts(runtime->errors(), runtime->console(), runtime->keyboard(), runtime->speaker());
  // The progress line of a table comes after the lines of the tables before it.
  progress.setBeforeShowing([&] { runtime->tables().finishSwitches(); });
  runtime->tables().setProgressObserver(
      [&](const std::string& file, const char* what, double fraction) { progress.update(file, what, fraction); });
  int code = exitcode::kComplete;
  try {
    code = quern::MAIN();
    // The catalog stays open to the end of the run; closing it here, still under
    // the error handling, lets nothing that is due escape it.
    runtime->tables().closeAll();
    if (code == exitcode::kComplete && quern::passedOverInUse()) code = exitcode::kPassedOver;
  } catch (const quern::ProgramExit& exit) {
    code = exit.code;
  }
  out.finish();
  if (const std::string lost = quern::reportLostBecause(reportLost); !lost.empty()) {
    quern::writeNote("the report could not be written to the standard output (" + lost + ")");
    return exitcode::kReportLost;
  }
  return code;
}
