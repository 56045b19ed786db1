// FREADLN over a file that shrinks, grows or lies about its size between the
// calls (see readln_harness.h).
#include "fuzz/readln_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quern::fuzz::stopOnFault("FREADLN", [&] { quern::fuzz::exerciseReadLines(data, size); });
}
