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

bool FEOF(DosFiles& fs, int handle);
std::string FREADLN(DosFiles& fs, int handle, const ReadLineOptions& options = {});
int64_t FILEPOS(DosFiles& fs, int handle);
int64_t FILESIZE(DosFiles& fs, int handle);
int64_t FILETOP(DosFiles& fs, int handle);
int64_t FILEBOTTOM(DosFiles& fs, int handle);
int64_t FWRITELN(DosFiles& fs, int handle, const std::string& line);

// FEOF, FREADLN, FILEPOS, FILESIZE, FILETOP, FILEBOTTOM, FWRITELN by name.
void registerFileioRoutines(RoutineTable& table);

}  // namespace quern
