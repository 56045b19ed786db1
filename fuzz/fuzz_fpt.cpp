// Fuzzes FPT reading: the input gives a table's memo references and the whole
// memo file; open, every memo, memo compaction, pack.
#include "fuzz/table_harness.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  quern::fuzz::quietErrors();
  quern::fuzz::MemEnv env;
  quern::fuzz::tableAroundMemo(data, size, env);
  if (env.get(quern::fuzz::kTable) == nullptr) return 0;
  return quern::fuzz::stopOnFault("engine", [&] { quern::fuzz::exercise(env); });
}
