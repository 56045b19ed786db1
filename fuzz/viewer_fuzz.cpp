// The fast viewer over hostile files and key scripts: no read outside its
// window (the sanitizers), nothing drawn outside its rectangle, no byte shown
// that was not read, the cursor put back.
#include "fuzz/viewer_harness.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  return quern::fuzz::stopOnFault("viewer", [&] { quern::fuzz::exerciseViewer(data, size); });
}
