// Text viewing: the fast viewer for files of any size (TVIEW), the file list
// and picker (FILELIST, GETFILE) and the framed viewer commands (TEXTVIEW,
// VIEWTEXT).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/script/routines.h"

namespace quern {

// How the viewers read a file's bytes: as CP866, as UTF-8 (each character drawn
// as its CP866 glyph, "■" where the code page has none), or decided once per file
// from its first window (UTF-8 when that is well-formed UTF-8 with a character
// beyond ASCII). kFromEnvironment takes QUERN_VIEW_ENCODING ("utf-8" or "cp866";
// anything else decides per file).
enum class TextEncoding { kDecide, kCp866, kUtf8, kFromEnvironment };

// Shows the file in the screen rectangle until Esc or F10: lines, pages, start
// and end, sideways shifts. At most 32,000 bytes of the file are held, whatever
// its size. Draws only inside the rectangle (clipped to the screen); a file that
// cannot be opened shows nothing. An attribute of 0 means light cyan on blue.
// \args `name`; `top`, `left`, `bottom`, `right`; `attribute`; from C++ first the files, and last the encoding
// \value nothing (NIL by name)
// \reads none
// \usage `TVIEW("README.TXT", 1, 1, 23, 78, 0)`
void TVIEW(DosFiles& fs, const std::string& name, long top, long left, long bottom, long right, long attribute,
           TextEncoding encoding = TextEncoding::kFromEnvironment);

// The names of the files matching the mask, in the listing's order: full names
// with `withExtension`, otherwise the text before the first ".".
// \args `mask`, such as "*.DBF"; `withExtension`; from C++ first the files
// \value a list of the names
// \reads none
// \usage `FILELIST("*.NONE")` gives `{}`
std::vector<std::string> FILELIST(DosFiles& fs, const std::string& mask, bool withExtension = false);

// Lets the user pick one of the matching files, sorted, from a framed menu over
// the area; "" when nothing matches (after a warning in the colours of the
// application's public WARNCOLOR) or the user leaves.
// \args `top`, `left`, `bottom`, `right`; `mask`; `withExtension`; `title`; from C++ first the files
// \value the name picked, "" when none
// \reads WARNCOLOR (when nothing matches)
// \usage `GETFILE(5, 20, 15, 40, "*.TXT", .T., "Файлы")`
std::string GETFILE(DosFiles& fs, int top, int left, int bottom, int right, const std::string& mask, bool withExtension,
                    const std::string& title);

// The optional arguments of the framed viewers; a missing one takes its default.
struct ViewFrame {
  std::optional<long> top = std::nullopt, left = std::nullopt, bottom = std::nullopt, right = std::nullopt;
  std::optional<std::string> title = std::nullopt, colour = std::nullopt;
  TextEncoding encoding = TextEncoding::kFromEnvironment;
};

// The file in a light-cyan-on-blue window through TVIEW (no window when top or
// left is 0); a warning when it does not exist. Text area by default rows 1 to
// 23, columns 1 to 78.
// \args `name`; `spare`, unused; `top`, `left`, `bottom`, `right`; `title`; `colour` (from C++ the fields of
//   ViewFrame); from C++ first the files
// \value nothing (NIL by name)
// \reads none
// \usage `TEXTVIEW("README.TXT")`
void TEXTVIEW(DosFiles& fs, const std::string& name, const ViewFrame& frame = {});

// The file's first 64,000 bytes, trailing blanks removed, in a frame (the whole
// screen by default) with its title and a help line, through the memo viewer
// with the application's routine MemoUDF; a warning when the file is missing or
// cannot be read. Leaves the cursor off. An empty name does nothing.
// \args `name`; `top`, `left`, `bottom`, `right`; `title`; `colour` (from C++ the fields of ViewFrame); from C++ first
//   the files
// \value nothing (NIL by name)
// \reads the routine MemoUDF
// \usage `VIEWTEXT("README.TXT")`
void VIEWTEXT(DosFiles& fs, const std::string& name, const ViewFrame& frame = {});

// TVIEW, FILELIST, GETFILE, TEXTVIEW and VIEWTEXT by name.
void registerViewerRoutines(RoutineTable& table);

}  // namespace quern
