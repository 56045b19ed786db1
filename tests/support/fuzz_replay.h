// One input through a fuzz harness, as its fuzz target runs it: a broken
// promise is a failure of the test, with whose promise it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fuzz/fault.h"

namespace quern::test {

inline void replayFuzzInput(const char* whose, void (*exercise)(const uint8_t*, size_t),
                            const std::vector<uint8_t>& input) {
  ::testing::internal::CaptureStderr();  // the default error handling's lines
  try {
    exercise(input.data(), input.size());
  } catch (const fuzz::Fault& f) {
    ADD_FAILURE() << whose << " promise broken: " << f.what;
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace quern::test
