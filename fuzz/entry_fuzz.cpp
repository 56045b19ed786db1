// The entry forms and the long-text editor over generated forms, texts and key
// scripts, with validation routines that change the form (fuzz/entry_harness.h).
#include <cstdio>

#include "fuzz/entry_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    quern::fuzz::exerciseEntry(data, size);
  } catch (const quern::fuzz::EntryFault& f) {
    std::fprintf(stderr, "entry promise broken: %s\n", f.what.c_str());
    __builtin_trap();
  }
  return 0;
}
