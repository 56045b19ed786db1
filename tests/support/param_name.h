// Names for parameterised test cases that read well in ctest: letters and
// digits kept, every other run of characters one underscore.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace quern::test {

inline std::string caseName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += c;
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "empty" : out;
}

// A number as a case name: 1410065408, 0_999, minus_512, 1e_21.
inline std::string numberName(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12g", v < 0 ? -v : v);
  return (v < 0 ? "minus_" : "") + caseName(buf);
}

}  // namespace quern::test
