// The language's comparisons over values, as the evaluator's operators and the
// list helpers apply them (exact text comparison off, as it is throughout).
#pragma once

#include "platform/core/value.h"

namespace quern {

enum class Comparison { Equals, ExactEquals, NotEquals, Less, LessOrEqual, Greater, GreaterOrEqual };

// `=`, `==` and `!=`: NIL equals only NIL, and either side NIL is no error.
// Otherwise both sides are of one kind: numbers, dates and logicals compare by
// value; with `=` and `!=` a text equals another that it begins with ("abc" =
// "ab", every text = ""), with `==` only the same bytes; `==` takes two lists as
// equal when they are the same list. Anything else, and every ordering of
// values that are not two numbers, two dates or two texts (NIL included),
// meets the argument error of the operator. Texts order as textOrder does, so
// "abc" <= "ab" holds where "abc" = "ab" does.
bool compare(Comparison c, const Value& a, const Value& b);

}  // namespace quern
