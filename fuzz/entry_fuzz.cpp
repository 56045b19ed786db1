// The entry forms and the long-text editor over generated forms, texts and key
// scripts, with validation routines that change the form (fuzz/entry_harness.h).
#include "fuzz/entry_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quern::fuzz::stopOnFault("entry", [&] { quern::fuzz::exerciseEntry(data, size); });
}
