// Fuzzes quern-browse's screen text and CSV of hostile tables (browse_harness.h).
#include <quern/platform/core/errors.h>

#include "fuzz/browse_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    quern::setErrorAsker([](const quern::Error&) { return quern::Choice::Default; });
    return true;
  }();
  (void)quiet;
  quern::fuzz::exerciseBrowse(quern::fuzz::browseInput(data, size));
  return 0;
}
