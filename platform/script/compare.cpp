/*
 * Decides a comparison operator over two values by one of two paths: equals() serves the
 * equalities, order() the orderings, and compare() turns what they return into the answer. The
 * operator travels along so that an argument error can carry its name.
 */
#include "platform/script/compare.h"

#include "platform/core/text.h"
#include "platform/script/routines.h"

namespace quern {
namespace {

std::string_view operatorName(Comparison c) {
  switch (c) {
    case Comparison::Equals: return op::kEquals;
    case Comparison::ExactEquals: return op::kExactEquals;
    case Comparison::NotEquals: return op::kNotEquals;
    case Comparison::Less: return op::kLess;
    case Comparison::LessOrEqual: return op::kLessOrEqual;
    case Comparison::Greater: return op::kGreater;
    case Comparison::GreaterOrEqual: return op::kGreaterOrEqual;
  }
  return op::kEquals;
}

bool equals(Comparison c, const Value& a, const Value& b) {
  // NIL is settled first, so NIL = 5 is false instead of failing the kind test below.
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  const bool exact = c == Comparison::ExactEquals;
  if (a.kind() != b.kind() || a.isBlock() || (a.isList() && !exact)) argumentError(operatorName(c));
  return exact ? valueExactlyEquals(a, b) : valueEquals(a, b);
}

// Negative, zero or positive as a comes before, with or after b.
int order(Comparison c, const Value& a, const Value& b) {
  if (a.kind() == b.kind()) {
    if (a.isNumber()) return a.num() < b.num() ? -1 : a.num() > b.num() ? 1 : 0;
    if (a.isDate()) return a.date().julian < b.date().julian ? -1 : a.date().julian > b.date().julian ? 1 : 0;
    if (a.isText()) return textOrder(a.text(), b.text());
  }
  // Reached by two values of different kinds, and by two NILs, logicals, lists or blocks.
  // argumentError must not return, since there is no result to give.
  argumentError(operatorName(c));
}

}  // namespace

bool compare(Comparison c, const Value& a, const Value& b) {
  switch (c) {
    case Comparison::Equals:
    case Comparison::ExactEquals: return equals(c, a, b);
    case Comparison::NotEquals: return !equals(c, a, b);
    case Comparison::Less: return order(c, a, b) < 0;
    case Comparison::LessOrEqual: return order(c, a, b) <= 0;
    case Comparison::Greater: return order(c, a, b) > 0;
    case Comparison::GreaterOrEqual: return order(c, a, b) >= 0;
  }
  return false;
}

}  // namespace quern
