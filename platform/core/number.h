// How numbers look on the console and in plain text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/value.h"

namespace quern {

// The console form: right-aligned in the number's fixed width, or in 10
// characters (20 above 1,410,065,407 or below -999,999,999); whole numbers
// without decimals; asterisks filling the field when the number does not fit.
std::string formatNumber(const Number& n);
// The field width formatNumber uses.
int numberFieldWidth(const Number& n);
// The shortest plain form: 12, 39.5, -3.
std::string plainNumber(double v);

// The one way from the system's numbers to C++ integers: the number truncated
// toward zero and kept within [lo, hi]; NaN is 0 (or lo when 0 is outside).
// A plain cast of an infinite or huge double is undefined behaviour.
int64_t boundedWhole(double v, int64_t lo, int64_t hi);

}  // namespace quern
