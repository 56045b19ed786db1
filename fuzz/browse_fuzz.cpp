// Fuzzes quern-browse's screen text and CSV of hostile tables (browse_harness.h).
#include <quern/platform/core/errors.h>
#include <quern/platform/runtime/runtime.h>

#include "fuzz/browse_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quern::Runtime runtime;  // each input a run of its own
  runtime.errors().setAsker([](const quern::Error&) { return quern::Choice::Default; });
  quern::fuzz::exerciseBrowse(quern::fuzz::browseInput(data, size));
  return 0;
}
