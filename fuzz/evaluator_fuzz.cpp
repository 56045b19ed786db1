// The evaluator with the whole routine table behind it: an expression and a
// key script as one input (see evaluator_harness.h).
#include "fuzz/evaluator_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quern::fuzz::EvaluatorHarness harness;
  harness.run(data, size);
  return 0;
}
