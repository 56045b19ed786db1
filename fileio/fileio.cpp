#include "fileio/fileio.h"

#include <algorithm>

#include "platform/core/number.h"
#include "platform/core/text.h"
#include "platform/host/files.h"
#include "platform/runtime/runtime.h"

namespace quern {

// Read-only whatever the caller asks: a caller by name reads files, it never changes them.
int FOPEN(DosFiles& fs, const std::string& file) { return fs.open(file, DosFiles::kRead); }
bool FCLOSE(DosFiles& fs, int handle) { return fs.close(handle); }

int64_t FILEPOS(DosFiles& fs, int handle) { return fs.seek(handle, 0, 1); }

int64_t FILESIZE(DosFiles& fs, int handle) {
  int64_t here = FILEPOS(fs, handle);
  int64_t size = fs.seek(handle, 0, 2);
  fs.seek(handle, here, 0);
  return size;
}

bool FEOF(DosFiles& fs, int handle) {
  int64_t size = FILESIZE(fs, handle);
  return size == FILEPOS(fs, handle);
}

int64_t FILETOP(DosFiles& fs, int handle) { return fs.seek(handle, 0, 0); }
int64_t FILEBOTTOM(DosFiles& fs, int handle) { return fs.seek(handle, 0, 2); }

int64_t FWRITELN(DosFiles& fs, int handle, const std::string& line) {
  std::string out = line + "\r\n";
  return fs.write(handle, out, static_cast<int64_t>(out.size()));
}

std::string FREADLN(DosFiles& fs, int handle, const ReadLineOptions& options) {
  const std::string& delimiter = options.delimiter;
  const auto dl = static_cast<int64_t>(delimiter.size());
  const int64_t size = FILESIZE(fs, handle);
  // A window past the file's end reads nothing more than one that just reaches
  // it and finds the same delimiter, so a window of any size costs no more
  // than the rest of the file (with room to spare for a size that lies).
  const int64_t rest = std::max<int64_t>(size - FILEPOS(fs, handle), 0);
  const int64_t width = std::clamp<int64_t>(options.window, 1, rest + dl + 4096);

  bool atEnd = false;
  std::string gathered, window;
  int64_t got = 0;
  for (long line = 1; line <= options.count;) {
    window.assign(static_cast<size_t>(width), ' ');
    got = fs.read(handle, window, width);
    // Nothing read: the end, whatever the size said (a file that shrank, or
    // one whose size says less than it holds).
    if (got == 0) {
      atEnd = true;
      break;
    }
    int64_t p = at(delimiter, window);
    // A delimiter cut by the window's end: read the rest of it so the line is not
    // mistaken for part of a longer one.
    if (p == 0 && dl > 1 && got == width) {
      for (int64_t k = std::min<int64_t>(dl - 1, got); k >= 1; --k) {
        if (window.compare(window.size() - static_cast<size_t>(k), static_cast<size_t>(k), delimiter, 0,
                           static_cast<size_t>(k)) != 0)
          continue;
        std::string more(static_cast<size_t>(dl - k), ' ');
        int64_t extra = fs.read(handle, more, dl - k);
        window += more.substr(0, static_cast<size_t>(extra));
        got += extra;
        p = at(delimiter, window);
        break;
      }
    }
    if (FILEPOS(fs, handle) == size && (p == 0 || p + dl - 1 > got)) {
      atEnd = true;
      break;
    }
    if (p > 0 && p + dl - 1 <= got) {
      // Just past the delimiter: the first byte of the next line.
      const int64_t keep = p - 1 + dl;
      fs.seek(handle, keep - got, 1);
      window.resize(static_cast<size_t>(keep));
      ++line;
    } else {
      // Part of a longer line; only the bytes read belong to it (a short read
      // happens here only when the size said more than the file holds).
      window.resize(static_cast<size_t>(got));
    }
    checkSize(gathered.size() + window.size(), op::kFreadln);
    gathered += window;
  }
  if (atEnd) gathered += window.substr(0, static_cast<size_t>(std::max<int64_t>(got, 0)));
  // Met the end somewhere else than the size said (after a seek past it, or in
  // a file that shrank): the position goes to the end, so FEOF holds.
  if (atEnd && got == 0 && !FEOF(fs, handle)) FILEBOTTOM(fs, handle);
  long cut = at(delimiter, gathered);
  if (cut > 0) gathered.resize(static_cast<size_t>(cut - 1));
  return gathered;
}

}  // namespace quern
