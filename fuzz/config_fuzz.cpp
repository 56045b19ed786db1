// CONFIG over arbitrary file contents: must never crash, hang or store outside
// the accepted names.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "packer/packer.h"
#include "platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quern-config-fuzz-" + std::to_string(::getpid()) + ".ini";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  quern::Runtime runtime;  // each input a run of its own
  quern::memvars().declarePublic("BASEDIR", quern::Value(""));
  quern::memvars().declarePublic("CONFARRAY", quern::Value::makeList({quern::Value("BASEDIR")}));
  quern::CONFIG(path);
  if (quern::memvars().find("PARNAME") != nullptr) __builtin_trap();  // privates outlived CONFIG
  return 0;
}
