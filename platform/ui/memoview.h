// The console's memo viewer: a text shown read-only in a rectangle, broken into
// display lines of a line length (which may be wider than the rectangle), and
// scrolled by the person until Esc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/value.h"
#include "platform/script/routines.h"

namespace quern {

// The display lines of a text: CR LF, a lone LF or a lone CR ends a line; a tab
// moves to the next multiple of 4; a line longer than `length` breaks after its
// last blank that fits (the blanks at the break dropped), or at `length` when
// it has none.
std::vector<std::string> memoDisplayLines(std::string_view text, long length);

// How the user routine is called: with the mode, the text line at the top
// (from 1) and the column shown at the left (from 0), the key in LASTKEY.
enum MemoMode { kMemoKnownKey = 1, kMemoOtherKey = 2 };
// What the user routine returns: 0 (or anything not a number) lets the viewer
// handle the key, kMemoIgnore drops it, kMemoLeave leaves as Esc does.
inline constexpr int kMemoIgnore = 1;
inline constexpr int kMemoLeave = 27;

// Shows the text in the rectangle in the standard colour pair, the cursor at its
// top left. Up and Down scroll a line, PgUp and PgDn a page, Left and Right a
// column (up to the line length), Home goes to the start, End to the last page;
// Esc returns. Before each key is handled the user routine, when it is not NIL
// (a code block or a routine's name in `routines`), is asked about it.
void viewMemo(Console& console, Keyboard& keyboard, std::string_view text, int top, int left, int bottom, int right,
              long lineLength, const Value& userRoutine, const RoutineTable& routines);

}  // namespace quern
