// The choice list: pick one of a list of texts shown in a screen rectangle.
// Items with a false selectable flag are shown (in the fifth colour entry) but
// the cursor never rests on them.
#pragma once

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"

namespace quern {

// Up and Down go to the previous or next selectable item; PgUp and PgDn move
// by one window; Home and Ctrl-PgUp go to the first selectable item, End and
// Ctrl-PgDn to the last; Ctrl-Home and Ctrl-End to the top and bottom line of
// the window; a character (32 to 127) to the next selectable item that begins
// with it, letter case ignored, searching on from the top after the last;
// Enter chooses; Esc, Left and Right give 0. A disabled `first` gives way to
// the first selectable item; a list without one is shown and gives 0 at once.
// Items show in the standard pair, the current one in the enhanced pair, of
// the colour setting in force. `selectable` has one flag per item.
int runChoiceList(Console& console, Keyboard& keyboard, int top, int left, int bottom, int right,
                  const std::vector<std::string>& items, const std::vector<bool>& selectable, int first);

}  // namespace quern
