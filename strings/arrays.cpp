// APOS and AEQUAL: searching and comparing arrays by exact equality.
#include <set>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/script/compare.h"
#include "platform/script/routines.h"
#include "strings/strings.h"

namespace quern {
namespace {

using Pair = std::pair<const ValueList*, const ValueList*>;

struct ListWalk {
  // The pairs of lists being compared further up: a list that holds itself
  // (directly or deeper) would otherwise be compared for ever. Meeting such a
  // pair again adds nothing new, so it counts as equal there.
  std::vector<Pair> open;
  // The pairs already found equal: a list that holds one sublist many times
  // (each level doubling) is compared once per pair, not once per path.
  std::set<Pair> equal;
};

bool listsEqual(const ValueList& a, const ValueList& b, ListWalk& c) {
  if (a.size() != b.size()) return false;
  const Pair pair(&a, &b);
  if (c.equal.contains(pair)) return true;
  for (const Pair& p : c.open)
    if (p == pair) return true;
  c.open.push_back(pair);
  bool equal = true;
  for (size_t i = 0; i < a.size() && equal; ++i) {
    const Value& x = a[i];
    const Value& y = b[i];
    if (x.kind() != y.kind()) {
      equal = false;
    } else if (x.isList()) {
      equal = listsEqual(*x.list(), *y.list(), c);
    } else {
      equal = compare(Comparison::ExactEquals, x, y);
    }
  }
  c.open.pop_back();
  if (equal) c.equal.insert(pair);
  return equal;
}

}  // namespace

size_t APOS(const Value& v, const ValueList& list) {
  QUERN_ROUTINE("APOS");
  for (size_t i = 0; i < list.size(); ++i)
    if (compare(Comparison::ExactEquals, v, list[i])) return i + 1;
  return 0;
}

bool AEQUAL(const ValueList& a, const ValueList& b) {
  QUERN_ROUTINE("AEQUAL");
  ListWalk c;
  return listsEqual(a, b, c);
}

}  // namespace quern
