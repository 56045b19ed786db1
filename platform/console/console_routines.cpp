/*
 * Forwards routine calls to the console, keyboard and speaker, and settles what an omitted
 * argument means.
 */
#include "platform/console/console_routines.h"

#include <algorithm>
#include <limits>

#include "platform/console/keyboard.h"

namespace quern {

std::string SETCOLOR(Console& console, std::optional<std::string> colours) {
  return colours ? console.setColour(*colours) : console.colourText();
}

// The value becomes text first, so wrapping and the final cursor position are those of writeAt().
void SAYAT(Console& console, const Settings& settings, int row, int col, const Value& value) {
  console.writeAt(row, col, displayValue(value, settings.dateFormat()));
}

int LASTKEY(const Keyboard& keyboard) { return keyboard.last(); }

void TONE(Speaker& speaker, double frequency, std::optional<double> ticks) { speaker.tone(frequency, ticks.value_or(1)); }

int INKEY(Keyboard& keyboard, std::optional<double> seconds) {
  if (!seconds) return keyboard.look();
  // Written as a negation so that NaN waits for a key too, instead of reaching the cast below.
  if (!(*seconds > 0)) return keyboard.wait();
  // Three weeks or a century: the same wait to a person.
  const double ms = std::min(*seconds * 1000, static_cast<double>(std::numeric_limits<int>::max()));
  // Capped above, so the cast to int stays in range; 0.5 seconds is 500.
  return keyboard.waitFor(static_cast<int>(ms));
}

}  // namespace quern
