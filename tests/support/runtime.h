// Each test's own runtime: the program's services made fresh for the test and
// gone after it, so no test sees what another one left.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime/runtime.h"

namespace quern::test {

class WithRuntime : public testing::Test {
 protected:
  WithRuntime() { runtime_.emplace(); }
  // A runtime made afresh in place of the test's, for each case of a table.
  virtual void renew() {
    runtime_.reset();
    runtime_.emplace();
  }
  Runtime& runtime() { return *runtime_; }

 private:
  std::optional<Runtime> runtime_;
};

}  // namespace quern::test
