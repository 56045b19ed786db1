// FREADLN over a file that shrinks, grows or lies about its size between the
// calls (see readln_harness.h).
#include <cstdio>

#include "fuzz/readln_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    quern::fuzz::exerciseReadLines(data, size);
  } catch (const quern::fuzz::ReadLinesFault& f) {
    std::fprintf(stderr, "FREADLN promise broken: %s\n", f.what.c_str());
    __builtin_trap();
  }
  return 0;
}
