// APOS and AEQUAL over values of every kind.
#include <gtest/gtest.h>

#include "platform/core/date.h"
#include "platform/core/errors.h"
#include "strings/strings.h"
#include "tests/support/runtime.h"

namespace quern {
namespace {

Value n(double v) { return Value::num(v); }
Value list(ValueList items) { return Value::makeList(std::move(items)); }
Value block() {
  return Value::makeBlock([](std::vector<Value>&) { return Value(); });
}

class Arrays : public test::WithRuntime {
 protected:
  void SetUp() override {
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  }
};

TEST_F(Arrays, AposFindsTheFirstExactlyEqualElement) {
  const Value shared = list({n(1)});
  const Date day = makeDate(1999, 3, 5);
  struct Case {
    Value value;
    Value array;
    size_t expected;
  } cases[] = {
      {n(3), list({n(1), n(2), n(3), n(3)}), 3},
      {Value("a"), list({Value("ab")}), 0},
      {Value("ab"), list({Value("a"), Value("ab")}), 2},
      {Value("a"), list({}), 0},
      {Value(), list({n(1), Value()}), 2},
      {n(1), list({Value(), n(1)}), 2},
      {Value::fixed(1), list({n(1)}), 1},
      {Value(day), list({Value(makeDate(1999, 3, 6)), Value(day)}), 2},
      {Value(false), list({Value(true), Value(false)}), 2},
      // Lists compare as references: an equal copy is not the same array.
      {shared, list({list({n(1)}), shared}), 2},
      // The search stops before an element that could not be compared.
      {n(1), list({n(1), Value("a")}), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(APOS(c.value, *c.array.list()), c.expected);
}

TEST_F(Arrays, AposOverElementsOfAnotherKindMeetsTheArgumentError) {
  EXPECT_THROW(APOS(Value("a"), *list({n(1)}).list()), ProgramExit);
  EXPECT_THROW(APOS(n(1), *list({Value("1")}).list()), ProgramExit);
  const Value b = block();
  EXPECT_THROW(APOS(b, *list({b}).list()), ProgramExit);
}

TEST_F(Arrays, AequalComparesElementByElement) {
  struct Case {
    Value a, b;
    bool expected;
  } cases[] = {
      {list({}), list({}), true},
      {list({n(1)}), list({n(1), n(2)}), false},
      {list({Value("a")}), list({Value("a ")}), false},
      {list({Value("ab")}), list({Value("a")}), false},
      // Different kinds are unequal, not an error.
      {list({n(1)}), list({Value("1")}), false},
      {list({list({n(1)})}), list({n(1)}), false},
      {list({Value()}), list({n(0)}), false},
      {list({Value()}), list({Value()}), true},
      {list({Value::fixed(7)}), list({n(7)}), true},
      {list({Value(makeDate(2000, 1, 1)), Value(true)}), list({Value(makeDate(2000, 1, 1)), Value(true)}), true},
      // Nested lists compare by contents, at any depth.
      {list({list({n(1), Value("x")}), n(2)}), list({list({n(1), Value("x")}), n(2)}), true},
      {list({list({n(1), list({Value("y")})})}), list({list({n(1), list({Value("z")})})}), false},
      {list({list({}), list({list({})})}), list({list({}), list({list({})})}), true},
      // The first unequal element ends the comparison before the code blocks.
      {list({n(1), block()}), list({n(2), block()}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(AEQUAL(*c.a.list(), *c.b.list()), c.expected);
}

TEST_F(Arrays, AequalOfCodeBlocksMeetsTheArgumentError) {
  const Value b = block();
  EXPECT_THROW(AEQUAL(*list({b}).list(), *list({b}).list()), ProgramExit);
}

TEST_F(Arrays, AequalComparesASharedSublistOnce) {
  // Each level holds the one below twice: 2^60 paths, 61 lists.
  Value a = list({n(1)}), b = list({n(1)});
  for (int i = 0; i < 60; ++i) {
    a = list({a, a});
    b = list({b, b});
  }
  EXPECT_TRUE(AEQUAL(*a.list(), *b.list()));
  Value c = list({n(2)});
  for (int i = 0; i < 60; ++i) c = list({c, c});
  EXPECT_FALSE(AEQUAL(*a.list(), *c.list()));
}

TEST_F(Arrays, AequalEndsOnListsThatHoldThemselves) {
  Value a = list({n(1)});
  a.list()->push_back(a);
  Value b = list({n(1)});
  b.list()->push_back(b);
  EXPECT_TRUE(AEQUAL(*a.list(), *a.list()));
  EXPECT_TRUE(AEQUAL(*a.list(), *b.list()));
  Value c = list({n(2)});
  c.list()->push_back(c);
  EXPECT_FALSE(AEQUAL(*a.list(), *c.list()));
  // Break the cycles so the lists are freed.
  a.list()->clear();
  b.list()->clear();
  c.list()->clear();
}

}  // namespace
}  // namespace quern
