// FREADLN and FEOF over arbitrary contents, windows and delimiters: every call
// must move on, so reading to the end always ends, and never read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fileio/fileio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  quern::ReadLineOptions options;
  options.window = 1 + data[0] % 64 + (data[1] & 1) * 512;
  options.count = 1 + data[1] % 4;
  const size_t delimiterLength = 1 + data[2] % 3;
  if (size < 3 + delimiterLength) return 0;
  options.delimiter.assign(reinterpret_cast<const char*>(data + 3), delimiterLength);
  const std::string content(reinterpret_cast<const char*>(data + 3 + delimiterLength), size - 3 - delimiterLength);

  static const std::string path = "/tmp/quern-readln-fuzz-" + std::to_string(::getpid()) + ".txt";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  quern::DosFiles fs(quern::hostEnv());
  int h = fs.open(path);
  if (h < 0) return 0;
  size_t returned = 0;
  for (size_t calls = 0; !quern::FEOF(fs, h); ++calls) {
    int64_t before = quern::FILEPOS(fs, h);
    returned += quern::FREADLN(fs, h, options).size();
    if (quern::FILEPOS(fs, h) <= before) __builtin_trap();  // no progress: a reader would loop forever
    if (returned > content.size() || calls > content.size() + 1) __builtin_trap();
  }
  fs.close(h);
  return 0;
}
