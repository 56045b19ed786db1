// The long-text editor: a text edited in a rectangle of the screen, its lines
// wrapped at word boundaries to a line length (which may be wider than the
// rectangle: the view then scrolls sideways with the cursor).
//
// Keys: arrows, Home and End of the screen line, PgUp and PgDn by the
// rectangle's height, Ctrl-PgUp and Ctrl-PgDn to the start and the end, Ins
// (insert mode, shown by a block cursor), Del, Backspace (joining lines at
// their start), Enter (splitting the line at the cursor), Ctrl-Y (deleting the
// line), typing. Ctrl-W saves and Esc abandons; the last key says which.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/entry_services.h"

namespace quern {

// Returns the edited text after Ctrl-W, the text unchanged after Esc. Line
// breaks are CR LF; lines wrapped only for the screen get no break of their own.
// The rectangle is clipped to the screen: what lies off it is not shown.
std::string editText(const EntryServices& with, std::string_view text, int top, int left, int bottom, int right,
                     long lineLength);

}  // namespace quern
