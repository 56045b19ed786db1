// How numbers look on the console and in plain text.
#pragma once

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

}  // namespace quern
