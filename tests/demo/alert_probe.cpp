// A batch program in miniature for the tmux test: plain report lines through
// the stream backend, then errors asked through the terminal alerts.
#include "platform/console/stream_backend.h"
#include "platform/console/terminal/terminal.h"
#include "platform/core/cp866.h"
#include "platform/runtime/runtime.h"

int main() {
  using namespace quern;
  StreamBackend out(stdout, stderr);
  Runtime runtime;
  console().setBackend(&out);
  runtime.errors().setBeforeOutput([&] { out.endLine(); });
  installTerminalAlerts(runtime.errors(), console(), keyboard(), speaker());
  console().printLine({Value("report line one")});
  console().printLine({Value("report line two")});
  Error e;
  e.subsystem = "DBFQRN";
  e.subcode = 1001;
  e.dosCode = 5;
  e.description = cp("Ошибка открытия");
  e.operation = "AREAS.DBF";
  e.canRetry = true;
  int code = 0;
  try {
    Recovery r = handleError(e);
    console().printLine({Value(r == Recovery::Retry ? "retried" : "went on")});
    handleError(e);
    console().printLine({Value("not reached")});
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  out.finish();
  return code;
}
