/*
 * Turns doubles into text and into bounded integers. formatNumber fills a field whose width comes
 * from numberFieldWidth, plainNumber adds no padding, and boundedWhole converts to int64_t.
 */
#include "platform/core/number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quern {

int numberFieldWidth(const Number& n) {
  if (n.width > 0) return n.width;
  return n.value > 1410065407.0 || n.value < -999999999.0 ? 20 : 10;
}

std::string formatNumber(const Number& n) {
  int width = numberFieldWidth(n);
  char buf[64];
  bool whole = std::floor(n.value) == n.value;
  // A fraction without stated decimals shows two: 39.5 with width 0 and decimals 0 becomes "39.50"
  // behind five blanks.
  int decimals = whole ? 0 : (n.decimals > 0 ? n.decimals : 2);
  if (!std::isfinite(n.value)) return std::string(static_cast<size_t>(width), '*');
  std::snprintf(buf, sizeof buf, "%.*f", decimals, n.value);
  std::string digits = buf;
  if (digits == "-0") digits = "0";
  if (static_cast<int>(digits.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

std::string plainNumber(double v) {
  char buf[64];
  if (std::floor(v) == v && std::fabs(v) < 1e18) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
  }
  std::string s = buf;
  return s == "-0" ? "0" : s;
}

int64_t boundedWhole(double v, int64_t lo, int64_t hi) {
  // NaN fails both comparisons below and would reach the cast.
  if (std::isnan(v)) return std::clamp<int64_t>(0, lo, hi);
  // Compared as doubles first, so that the cast below only sees values in range.
  if (v <= static_cast<double>(lo)) return lo;
  // The largest int64_t rounds up to 2^63 as a double, which the cast cannot hold, so equality
  // must return hi too.
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(std::trunc(v));
}

}  // namespace quern
