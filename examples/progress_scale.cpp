// The title screen, then a progress scale over a long job (counting the
// primes below two million), then its result in a warning.
//   progress_scale [--headless [--keys LIST] [--screen]]
#include <quern/platform/core/cp866.h>
#include <quern/platform/program/program.h>
#include <quern/screen/screen.h>

#include <string>

using namespace quern::literals;

bool prime(long n) {
  if (n < 2) return false;
  for (long d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

int main(int argc, char** argv) {
  return quern::runProgram(
      quern::typicalApplication(),
      [] {
        quern::TITUL({.lines = {"      Q U E R N"_cp, "Пример программы"_cp, "", "", "", "Нажмите любую клавишу"_cp},
                      .version = "Версия 0.1"_cp,
                      .versionDate = "2026"_cp,
                      .author = "Команда Quern"_cp,
                      .town = "Москва"_cp,
                      .dealerCaption = "Поставщик:"_cp,
                      .dealer = "Quern"_cp});
        quern::console().clear();
        constexpr long kLimit = 2'000'000, kStep = 20'000;
        quern::DRAWSCALE(4, 10, "Поиск простых чисел"_cp);
        long found = 0;
        for (long n = 0; n < kLimit; ++n) {
          found += prime(n);
          if ((n + 1) % kStep == 0) quern::SCALE(kLimit, n + 1);
        }
        quern::WARNING("Простых чисел до двух миллионов: "_cp + std::to_string(found));
        quern::keyboard().wait();
        return 0;
      },
      quern::programOptions(argc, argv));
}
