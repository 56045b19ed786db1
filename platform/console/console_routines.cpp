#include "platform/console/console_routines.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/console/keyboard.h"

namespace quern {

int INKEY(Keyboard& keyboard, std::optional<double> seconds) {
  if (!seconds) return keyboard.look();
  if (!(*seconds > 0)) return keyboard.wait();
  const double ms = std::min(*seconds, 1e9) * 1000;  // a day or a century: the same wait to a person
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(ms));
  for (;;) {
    if (int k = keyboard.look()) return k;
    if (std::chrono::steady_clock::now() >= until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quern
