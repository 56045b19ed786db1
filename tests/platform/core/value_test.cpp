// A value is made only of what the system has kinds for: a bool is a logical,
// and nothing else slips into one.
#include "platform/core/value.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace quern {
namespace {

static_assert(std::is_constructible_v<Value, bool>);
static_assert(std::is_constructible_v<Value, const char*>);
// Tested apart from const char*, since a char* could otherwise prefer a conversion to bool over
// one to text.
static_assert(std::is_constructible_v<Value, char*>);
static_assert(std::is_constructible_v<Value, std::string>);
// C++ turns numbers and pointers into bool by itself, so an ordinary bool constructor would accept
// them all. These checks run while the test compiles, and a new constructor that lets one in stops
// the build.
static_assert(!std::is_constructible_v<Value, int>, "Value(5) would be .T.");
static_assert(!std::is_constructible_v<Value, double>, "Value(2.5) would be .T.");
static_assert(!std::is_constructible_v<Value, char>, "Value('A') would be .T.");
static_assert(!std::is_constructible_v<Value, long>);
static_assert(!std::is_constructible_v<Value, const Value*>, "a pointer would be .T.");
// A null pointer also fits const char*, where there would be no text to read.
static_assert(!std::is_constructible_v<Value, std::nullptr_t>);

TEST(Value, EachMakerGivesItsKind) {
  struct Case {
    Value value;
    Value::Kind kind;
  };
  const Case cases[] = {
      {Value(), Value::Kind::Nil},
      {Value("text"), Value::Kind::Text},
      {Value::num(5), Value::Kind::Number},
      {Value(false), Value::Kind::Logical},
      {Value(Date{2451545}), Value::Kind::Date},
      {Value::makeList(), Value::Kind::List},
      {Value::makeBlock([](std::vector<Value>&) { return Value(); }), Value::Kind::Block},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.kind(), c.kind) << kindName(c.kind);
  // False and the empty text are real values that keep their own kind and do not turn into Nil.
  EXPECT_FALSE(Value(false).logical());
  EXPECT_EQ(Value("").text(), "");
}

}  // namespace
}  // namespace quern
