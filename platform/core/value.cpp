/*
 * Names, tests and compares dynamic values by their kind. valueEquals and valueExactlyEquals share
 * sameScalar and differ only for texts, where valueEquals depends on the order of its arguments:
 * "abc" equals "ab", but not the other way round.
 */
#include "platform/core/value.h"

#include "platform/core/text.h"

namespace quern {

const char* kindName(Value::Kind kind) {
  // Indexed by the kind's number, so the order must follow Value::Kind.
  static const char* const names[] = {"NIL", "text", "number", "logical", "date", "list", "block"};
  return names[static_cast<int>(kind)];
}

bool isEmpty(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil: return true;
    case Value::Kind::Text: return isBlankText(v.text());
    case Value::Kind::Number: return v.num() == 0;
    case Value::Kind::Logical: return !v.logical();
    case Value::Kind::Date: return v.date().blank();
    case Value::Kind::List: return v.list()->empty();
    case Value::Kind::Block: return false;
  }
  return false;
}

static bool sameScalar(const Value& a, const Value& b, bool exact) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Nil: return true;
    case Value::Kind::Text: return exact ? a.text() == b.text() : textEquals(a.text(), b.text());
    // Width and decimals do not count: 5 in a field of 10 equals 5 without a width.
    case Value::Kind::Number: return a.num() == b.num();
    case Value::Kind::Logical: return a.logical() == b.logical();
    case Value::Kind::Date: return a.date() == b.date();
    // Lists, like blocks, are equal only when both share one object; two separate lists with equal
    // elements differ.
    case Value::Kind::List: return a.list() == b.list();
    case Value::Kind::Block: return a.block() == b.block();
  }
  return false;
}

bool valueEquals(const Value& a, const Value& b) { return sameScalar(a, b, false); }
bool valueExactlyEquals(const Value& a, const Value& b) { return sameScalar(a, b, true); }

}  // namespace quern
