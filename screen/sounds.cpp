// The sound signals: every tone lasts one tick.
#include <initializer_list>
#include <string_view>

#include "platform/console/speaker.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "screen/screen.h"

namespace quern {
namespace {

// Plays the frequencies one after another in the order given.
void sound(std::initializer_list<int> frequencies) {
  for (int f : frequencies) speaker().tone(f, 1);
}

}  // namespace

void ALARM(std::string_view kind) {
  QUERN_ROUTINE("ALARM");
  // Kinds match by their beginning, so "badkey2" sounds as BADKEY; an empty kind matches none and
  // gets the default.
  const std::string k = upper(kind);
  if (k.starts_with("BADENTER"))
    sound({100, 500, 100});
  else if (k.starts_with("WAIT"))
    sound({500});
  else if (k.starts_with("BADKEY"))
    sound({100, 100});
  else
    sound({300, 500});
}

void BEEP() {
  QUERN_ROUTINE("BEEP");
  // The same pair of tones is played twice, four ticks in all.
  sound({300, 499, 300, 499});
}

}  // namespace quern
