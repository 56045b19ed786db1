// Fuzzes the table engine's deferred work: a call sequence of packs and memo
// compactions over a table from the input, carried out as due work and one by
// one (fuzz/deferred_harness.h); any difference traps.
#include "fuzz/deferred_harness.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  quern::fuzz::DeferredInput in;
  if (!quern::fuzz::parseDeferred(data, size, &in)) return 0;
  return quern::fuzz::stopOnFault("deferred work", [&] { quern::fuzz::checkDeferred(in); });
}
