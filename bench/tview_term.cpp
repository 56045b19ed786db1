// The fast viewer alone on the terminal, for bench/pty_keys.py to time beside
// less:  tview_term FILE  (rows 1 to 23, columns 1 to 78; Esc leaves).
#include "platform/console/terminal/terminal.h"
#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  quern::Terminal terminal;
  if (!terminal.ok()) return 1;
  quern::Runtime runtime;
  terminal.install(runtime.console(), runtime.keyboard(), runtime.speaker());
  quern::TVIEW(quern::files(), argv[1], 1, 1, 23, 78, 0);
  return 0;
}
