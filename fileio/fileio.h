// Text-line access to a file opened by handle: lines separated by a delimiter
// (CR LF by default), read through a window of bytes without keeping a buffer,
// so the routines mix freely with other seeks on the same handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/files.h"
#include "platform/script/routines.h"

namespace quern {

struct ReadLineOptions {
  long count = 1;     // lines to consume; the first is returned
  long window = 512;  // bytes read per step
  std::string delimiter = "\r\n";
};

// FOPEN: the handle of `file` opened for reading, -1 when it cannot be opened.
// \args `file`, its name (DOS-style names are found as the host spells them); from C++ first the files
// \value the handle, -1 when it cannot be opened
// \reads none
// \usage `FOPEN("NOFILE.TXT")` gives `-1`
int FOPEN(DosFiles& fs, const std::string& file);
// FCLOSE: closes the handle; false for one that is not open.
// \args `handle`; from C++ first the files
// \value .T. when it was open
// \reads none
// \usage `FCLOSE(-1)` gives `.F.`
bool FCLOSE(DosFiles& fs, int handle);
// FEOF: whether the position of the handle is at the end of the file.
// \args `handle`; from C++ first the files
// \value .T. at the end (and for a handle that is not open)
// \reads none
// \usage `FEOF(-1)` gives `.T.`
bool FEOF(DosFiles& fs, int handle);
// FREADLN: reads lines from the position, which moves past them.
// \args `handle`; `lines` (`options.count` here), how many lines to pass, the first returned; `window`
//   (`options.window`), the bytes read a step; `delimiter` (`options.delimiter`), CR LF by default; from C++ first the
//   files
// \value the first line read, without its delimiter
// \reads none
// \usage `H := FOPEN("ATRIUM.INI"); FREADLN(H)`
std::string FREADLN(DosFiles& fs, int handle, const ReadLineOptions& options = {});
// FILEPOS: the position of the handle.
// \args `handle`; from C++ first the files
// \value the position, 0 for a handle that is not open
// \reads none
// \usage `FILEPOS(-1)` gives `0`
int64_t FILEPOS(DosFiles& fs, int handle);
// FILESIZE: the size of the file.
// \args `handle`; from C++ first the files
// \value the size in bytes; the position is kept
// \reads none
// \usage `FILESIZE(-1)` gives `0`
int64_t FILESIZE(DosFiles& fs, int handle);
// FILETOP: moves to the start of the file.
// \args `handle`; from C++ first the files
// \value the new position, 0
// \reads none
// \usage `FILETOP(-1)` gives `0`
int64_t FILETOP(DosFiles& fs, int handle);
// FILEBOTTOM: moves to the end of the file.
// \args `handle`; from C++ first the files
// \value the new position, the file's size
// \reads none
// \usage `FILEBOTTOM(-1)` gives `0`
int64_t FILEBOTTOM(DosFiles& fs, int handle);
// FWRITELN: writes the line and CR LF at the position.
// \args `handle`; `text` (`line` here); from C++ first the files
// \value the bytes written
// \reads none
// \usage `FWRITELN(-1, "строка")` gives `0`
int64_t FWRITELN(DosFiles& fs, int handle, const std::string& line);

// FEOF, FREADLN, FILEPOS, FILESIZE, FILETOP, FILEBOTTOM, FWRITELN by name.
void registerFileioRoutines(RoutineTable& table);

}  // namespace quern
