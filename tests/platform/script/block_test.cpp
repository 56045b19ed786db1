// C++ callables as code blocks: what they take and what they give back.
#include "platform/script/block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quern {
namespace {

TEST(Block, LambdasOfEachShapeBecomeBlocks) {
  EXPECT_TRUE(block([](const Value& v) { return v.isNumber() && v.num() > 0; }).call({Value::num(5)}).logical());
  EXPECT_FALSE(block([](const Value& v) { return v.isNumber() && v.num() > 0; }).call({Value::num(-1)}).logical());
  EXPECT_EQ(block([] { return 42; }).call({}).num(), 42);
  EXPECT_EQ(block([](const Value& a, const Value& b) { return a.num() + b.num(); })
                .call({Value::num(2), Value::num(3)})
                .num(),
            5);
  EXPECT_EQ(block([](const Value& a) { return a.text() + "!"; }).call({Value("hi")}).text(), "hi!");
  EXPECT_TRUE(block([](const Value&) {}).call({Value::num(1)}).isNil());
  // Arguments the caller leaves out are NIL; extra ones are not seen.
  EXPECT_TRUE(block([](const Value& a, const Value& b, const Value& c) { return a.isNil() && b.isNil() && c.isNil(); })
                  .call({})
                  .logical());
  EXPECT_EQ(block([](const Value& a) { return a; }).call({Value("x"), Value("y")}).text(), "x");
}

TEST(Block, ABlockOverTheArgumentListHandsNewValuesBack) {
  std::vector<Value> args{Value::num(1)};
  Value b = block([](std::vector<Value>& a) { a[0] = Value::num(a[0].num() + 1); });
  (*b.block())(args);
  EXPECT_EQ(args[0].num(), 2);
  // State captured by the lambda lives with the block.
  int calls = 0;
  Value counting = block([&calls] { ++calls; });
  counting.call({});
  counting.call({});
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace quern
