// APOS and AEQUAL: searching and comparing arrays by exact equality.
#include <utility>
#include <vector>

#include "platform/script/compare.h"
#include "platform/script/routines.h"
#include "strings/strings.h"

namespace quern {
namespace {

using Pair = std::pair<const ValueList*, const ValueList*>;

// `open` holds the pairs of lists being compared further up: a list that holds
// itself (directly or deeper) would otherwise be compared for ever. Meeting such
// a pair again adds nothing new, so it counts as equal there.
bool listsEqual(const ValueList& a, const ValueList& b, std::vector<Pair>& open) {
  if (a.size() != b.size()) return false;
  for (const Pair& p : open)
    if (p.first == &a && p.second == &b) return true;
  open.emplace_back(&a, &b);
  bool equal = true;
  for (size_t i = 0; i < a.size() && equal; ++i) {
    const Value& x = a[i];
    const Value& y = b[i];
    if (x.kind() != y.kind()) {
      equal = false;
    } else if (x.isList()) {
      equal = listsEqual(*x.list(), *y.list(), open);
    } else {
      equal = compare(Comparison::ExactEquals, x, y);
    }
  }
  open.pop_back();
  return equal;
}

}  // namespace

size_t APOS(const Value& v, const ValueList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (compare(Comparison::ExactEquals, v, list[i])) return i + 1;
  return 0;
}

bool AEQUAL(const ValueList& a, const ValueList& b) {
  std::vector<Pair> open;
  return listsEqual(a, b, open);
}

}  // namespace quern
