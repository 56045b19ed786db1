// A dry run's rewrites: a pack and the memo compactions around it find the
// sizes of the files they would leave, by reading only, and record them in the
// PlanEnv, through which the tables are read; nothing is written. What the
// plan left of a table (its deleted records gone, its memo file's block size)
// is remembered, so that the table opened again shows it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/host/plan_env.h"
#include "platform/table/rewrite/operations.h"

namespace quern::table {

class Plan {
 public:
  explicit Plan(PlanEnv& env) : env_(env) {}

  // The area's due work: the compactions of `steps` around a pack when
  // `packed`, as the calls one by one would leave the files. A failure is the
  // one the real work would meet first (a working file that cannot be created,
  // a read error); nothing is recorded then. `warn` takes the lines the work
  // would write on the error output.
  using Warn = std::function<void(const std::string&)>;
  // `known`: what a check over every record at a compaction's call found
  // for the pack and a compaction after it, so that they need no reading.
  Failure carryOut(OpenTable& t, const FusedPlan& steps, bool packed, const AfterPack& known, const Fraction& fraction,
                   const Warn& warn);
  // A table opened again shows what the plan left of it.
  void restore(OpenTable& t) const;

 private:
  using Key = std::pair<uint64_t, uint64_t>;
  static Key keyOf(File& f);
  Failure withoutWorkingFiles(OpenTable& t, const FusedPlan& steps, bool packed, const Status& refusal,
                              const Warn& warn);
  Failure planPack(OpenTable& t, OpenTable::Planned* left, const AfterPack& known = {});
  void remember(OpenTable& t, const OpenTable::Planned& left);
  PlanEnv& env_;
  std::map<Key, OpenTable::Planned> tables_;
};

}  // namespace quern::table
