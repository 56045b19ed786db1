// A window with a text in it, a warning that asks a question, and one that
// stays on the screen with the answer until a key is pressed.
//   window_warning [--headless [--keys LIST] [--screen]]
#include <quern/platform/core/cp866.h>
#include <quern/platform/program/program.h>
#include <quern/screen/screen.h>
#include <quern/windows/windows.h>

using namespace quern::literals;

int main(int argc, char** argv) {
  return quern::runProgram(
      quern::typicalApplication(),
      [] {
        quern::console().setColour("W+/B,GR+/B");
        quern::WINDOW(3, 10, 9, 60, "Склад"_cp);
        quern::MEMOSAY("Приход и расход товаров за месяц, остатки на начало и на конец."_cp, 4, 10, 8, 60);
        const int answer = quern::WARNING("Закрыть месяц?"_cp, {"Да"_cp, "Нет"_cp});
        // Without answers a warning stays on the screen.
        quern::WARNING(answer == 1 ? "Месяц закрыт."_cp : "Месяц остался открытым."_cp);
        quern::keyboard().wait();
        return answer == 1 ? 0 : 1;
      },
      quern::programOptions(argc, argv));
}
