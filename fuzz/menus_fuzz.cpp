// The browse view and the browse menus over generated lists and key scripts,
// with handlers that change N, the lists and STOP (fuzz/menus_harness.h).
#include <cstdio>

#include "fuzz/menus_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    quern::fuzz::exerciseMenus(data, size);
  } catch (const quern::fuzz::MenuFault& f) {
    std::fprintf(stderr, "menu promise broken: %s\n", f.what.c_str());
    __builtin_trap();
  }
  return 0;
}
