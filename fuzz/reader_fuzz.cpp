// Fuzzes the reader: a table (beside the sample memo file, or around a memo
// file from the input) opened shared and read-only, every record and memo read.
#include "fuzz/reader_harness.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  quern::fuzz::quietErrors();
  quern::fuzz::MemEnv env;
  quern::fuzz::readerInput(data, size, env);
  return quern::fuzz::stopOnFault("reader", [&] { quern::fuzz::exerciseReader(env); });
}
