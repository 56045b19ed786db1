// MSGLINE needs the application's ROWMSG and MSGCOLOR; this program defines
// neither, so the default error handling names the missing variable in its
// alert box. "Завершить" ends the program with exit code 1 and the terminal
// as it was.
//   missing_rowmsg [--headless [--keys LIST] [--screen]]
#include <quern/platform/core/cp866.h>
#include <quern/platform/program/program.h>
#include <quern/screen/screen.h>

using namespace quern::literals;

int main(int argc, char** argv) {
  return quern::runProgram(
      {},
      [] {
        quern::WARNING("Сейчас будет сообщение."_cp, {"Хорошо"_cp});
        quern::MSGLINE("Сообщение внизу экрана"_cp);
        return 0;
      },
      quern::programOptions(argc, argv));
}
