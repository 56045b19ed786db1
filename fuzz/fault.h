// A broken promise of a harness, and how a fuzz target reports one: the
// harnesses throw it, the targets stop the fuzzer on it, and the tests that
// replay the inputs count it as a failure.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace quern::fuzz {

struct Fault {
  std::string what;
};

// For LLVMFuzzerTestOneInput: runs the harness; a broken promise is told,
// with whose it is, and stops the fuzzer at the input that broke it.
template <class Exercise>
int stopOnFault(const char* whose, Exercise&& exercise) {
  try {
    std::forward<Exercise>(exercise)();
  } catch (const Fault& f) {
    std::fprintf(stderr, "%s promise broken: %s\n", whose, f.what.c_str());
    __builtin_trap();
  }
  return 0;
}

}  // namespace quern::fuzz
