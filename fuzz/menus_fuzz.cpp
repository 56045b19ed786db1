// The browse view and the browse menus over generated lists and key scripts,
// with handlers that change N, the lists and STOP (fuzz/menus_harness.h).
#include "fuzz/menus_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quern::fuzz::stopOnFault("menu", [&] { quern::fuzz::exerciseMenus(data, size); });
}
