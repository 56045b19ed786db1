// Text viewing: the fast viewer for files of any size (TVIEW), the file list
// and picker (FILELIST, GETFILE) and the framed viewer commands (TEXTVIEW,
// VIEWTEXT).
#pragma once

#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/script/routines.h"

namespace quern {

// Shows the file in the screen rectangle until Esc or F10: lines, pages, start
// and end, sideways shifts. At most 32,000 bytes of the file are held, whatever
// its size. Draws only inside the rectangle (clipped to the screen); a file that
// cannot be opened shows nothing. An attribute of 0 means light cyan on blue.
void TVIEW(DosFiles& fs, const std::string& name, long top, long left, long bottom, long right, long attribute);

// The names of the files matching the mask, in the listing's order: full names
// with `withExtension`, otherwise the text before the first ".".
std::vector<std::string> FILELIST(DosFiles& fs, const std::string& mask, bool withExtension = false);

// TVIEW and FILELIST by name.
void registerViewerRoutines(RoutineTable& table);

}  // namespace quern
