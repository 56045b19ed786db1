// quern-pack: started without arguments in the folder that holds ATRIUM.INI.
#include <cstdio>

#include "packer/packer.h"
#include "packer/progress.h"
#include "platform/console/console.h"
#include "platform/core/errors.h"
#include "platform/console/stream_backend.h"
#include "platform/table/tables.h"
#include "platform/console/terminal/terminal.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    // The program takes no options; refusing them keeps a mistyped command from packing a database.
    std::fprintf(stderr, "usage: %s (no arguments; run it in the folder that holds ATRIUM.INI)\n", argv[0]);
    return 2;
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
  return code;
}
