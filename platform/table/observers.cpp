#include "platform/table/observers.h"

#include <iostream>

namespace quern {

WarningSink& errorOutputWarnings() {
  struct ErrorOutput final : WarningSink {
    void warn(const std::string& line) override { std::cerr << line << std::endl; }
  };
  static ErrorOutput sink;
  return sink;
}

}  // namespace quern
