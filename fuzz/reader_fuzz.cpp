// Fuzzes the reader: a table (beside the sample memo file, or around a memo
// file from the input) opened shared and read-only, every record and memo read.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::fuzz::quietErrors();
  quern::fuzz::MemEnv env;
  quern::fuzz::readerInput(data, size, env);
  quern::fuzz::exerciseReader(env);
  return 0;
}
