// The fast viewer over hostile files and key scripts: no read outside its
// window (the sanitizers), nothing drawn outside its rectangle, no byte shown
// that was not read, the cursor put back.
#include <cstdio>

#include "fuzz/viewer_harness.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  try {
    quern::fuzz::exerciseViewer(data, size);
  } catch (const quern::fuzz::ViewerFault& f) {
    std::fprintf(stderr, "viewer promise broken: %s\n", f.what.c_str());
    __builtin_trap();
  }
  return 0;
}
