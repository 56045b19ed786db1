// Evaluation of an expression given as text.
#pragma once

#include <optional>
#include <string_view>

#include "platform/value.h"

namespace quern {

// An arithmetic expression of numbers, + - * / and parentheses, with unary
// signs. Division by zero yields 0. Nothing when the text is not such an expression.
std::optional<Value> evaluateArithmetic(std::string_view text);

}  // namespace quern
