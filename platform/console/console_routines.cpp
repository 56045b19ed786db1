#include "platform/console/console_routines.h"

#include <algorithm>
#include <limits>

#include "platform/console/keyboard.h"

namespace quern {

int INKEY(Keyboard& keyboard, std::optional<double> seconds) {
  if (!seconds) return keyboard.look();
  if (!(*seconds > 0)) return keyboard.wait();
  // Three weeks or a century: the same wait to a person.
  const double ms = std::min(*seconds * 1000, static_cast<double>(std::numeric_limits<int>::max()));
  return keyboard.waitFor(static_cast<int>(ms));
}

}  // namespace quern
