/*
 * Tells the two argument forms of a memo compaction apart by type, and leaves an option at its
 * default where the argument is missing or unfit.
 */
#include <cmath>
#include <limits>

#include "packer/packer.h"
#include "platform/core/number.h"

namespace quern {

MemoPackOptions memoPackArguments(const std::vector<Value>& args) {
  MemoPackOptions o;
  auto argument = [&](size_t i) { return i < args.size() ? args[i] : Value(); };
  size_t next = 0;
  // NIL before a number belongs to the short form: (NIL, 5) sets no progress and step 5.
  if (argument(0).isNumber() || (argument(0).isNil() && !argument(1).isNumber())) {
    // (block size, progress, step); NIL in the first place keeps the block size.
    const Value size = argument(0);
    // The bound keeps the cast within int; a fraction such as 64.5 is ignored.
    if (size.isNumber() && std::floor(size.num()) == size.num() && std::fabs(size.num()) < 1e9)
      o.blockSize = static_cast<int>(size.num());
    next = 1;
  }
  if (argument(next).isBlock()) {
    Value block = argument(next);
    o.progress = [block](long recordNumber) { block.call({Value::num(static_cast<double>(recordNumber))}); };
  }
  if (argument(next + 1).isNumber() && argument(next + 1).num() >= 1)
    o.step = static_cast<long>(boundedWhole(argument(next + 1).num(), 1, std::numeric_limits<long>::max()));
  return o;
}

}  // namespace quern
