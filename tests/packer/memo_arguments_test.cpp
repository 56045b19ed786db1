// The packer turns a routine call's arguments into the engine's compaction options.
#include <gtest/gtest.h>

#include "packer/packer.h"

namespace quern {
namespace {

// A leading number is the block size, the block becomes the progress callback and the number after
// it the step, so {128, block, 5} fills all three.
TEST(MemoPackArguments, AreReadAsARoutineCallPassesThem) {
  long seen = 0;
  Value block = Value::makeBlock([&](std::vector<Value>& a) {
    seen = static_cast<long>(a.at(0).num());
    return Value();
  });
  MemoPackOptions o = memoPackArguments({Value::num(128), block, Value::num(5)});
  EXPECT_EQ(o.blockSize, 128);
  ASSERT_TRUE(o.progress);
  o.progress(7);
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(o.step, 5);

  // With the block first, the number behind it is still the step: 3 lands in step and blockSize
  // stays unset.
  o = memoPackArguments({block, Value::num(3)});
  EXPECT_FALSE(o.blockSize);
  EXPECT_TRUE(o.progress);
  EXPECT_EQ(o.step, 3);

  o = memoPackArguments({Value(), Value(), Value()});
  EXPECT_FALSE(o.blockSize);
  EXPECT_FALSE(o.progress);

  o = memoPackArguments({});
  EXPECT_FALSE(o.blockSize);
  EXPECT_FALSE(o.progress);
}

}  // namespace
}  // namespace quern
