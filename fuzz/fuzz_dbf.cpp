// Fuzzes DBF header and record reading: the input is a table file beside a
// valid memo file; open, every field of every record, memo compaction, pack.
#include "fuzz/table_harness.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  quern::fuzz::quietErrors();
  quern::fuzz::MemEnv env;
  env.put(quern::fuzz::kTable, std::string(reinterpret_cast<const char*>(data), size));
  env.put(quern::fuzz::kMemo, quern::fuzz::sampleMemo());
  return quern::fuzz::stopOnFault("engine", [&] { quern::fuzz::exercise(env); });
}
