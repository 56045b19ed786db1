// What an entry on the screen works with: the console it draws on, the keys it
// reads, the speaker of its bell and the switches it follows (INSERT it also
// changes, for the next entry).
#pragma once

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/settings.h"

namespace quern {

struct EntryServices {
  Console& console;
  Keyboard& keyboard;
  Speaker& speaker;
  Settings& settings;
};

}  // namespace quern
