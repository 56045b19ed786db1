// The rewrite machinery's header for the work areas (tables.cpp). Work that pack() and
// memoPack() record in an area is carried out when the area settles (settle(),
// its next observation, close). Only this process uses the table meanwhile
// (it is open for exclusive use), and only through the area, so the calls'
// effects may wait and be done together: a pack with compactions around it in
// one pass when that gives the same files, otherwise call by call. A dry run's
// work is planned (plan.h), not done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/table/observers.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/plan.h"
#include "platform/table/rewrite/switch_batch.h"

namespace quern::table {

// What the work needs from around it.
struct WorkContext {
  const ProgressObserver& observer;                     // may be empty
  const std::function<void(const std::string&)>& warn;  // one line for the error output
  bool hideDeleted;                                     // the DELETED setting, for the record pointer afterwards
  Plan* dryRun = nullptr;                               // a dry run's: the work is planned, not done
  // Where the switch that ends the work may wait to be made with others'; none: at once.
  SwitchQueue* switches = nullptr;

  Fraction fraction(const OpenTable& t, const char* what) const;
};

class DueWork {
 public:
  bool empty() const { return steps_.empty(); }
  // Records a pack; nothing happens for a table that cannot be rewritten.
  void pack(OpenTable& t, const WorkContext& c);
  // A compaction: with a progress routine done at once, otherwise recorded,
  // with the answer it would have at once found now by reading only.
  bool memoPack(OpenTable& t, const MemoPackPlan& plan, const WorkContext& c);
  // A compaction whose answer is not wanted: recorded without that reading.
  void memoPackLater(OpenTable& t, const MemoPackPlan& plan, const WorkContext& c);
  // Carries out what is due; `t` is the area's table (null: only forgets).
  void carryOut(OpenTable* t, const WorkContext& c);

  // After the switch of the work carried out at a close waited and was made
  // with others' (`answer`), on a copy of this list taken before that close:
  // the leases go, and a failure meets the error handling as it would have at
  // the close; a retry, or a switch held back, carries the work out again.
  void afterSwitch(OpenTable& t, const SwitchAnswer& answer, const WorkContext& c);

 private:
  struct Step {
    bool pack = false;
    uint32_t blockSize = 0;  // a compaction's; 0 keeps the current one
  };
  std::vector<Step> steps_;  // in call order: compactions, at most one pack, compactions
  // What the due compactions were found to do when they were called.
  uint32_t dueBlockSize_ = 0;  // the memo file's block size after them; 0: as it is
  uint32_t checkedAll_ = 0;    // a due compaction before any pack copies every record's memos at this block size
  bool unchecked_ = false;     // a due compaction was recorded without the check: the two above say nothing
  AfterPack afterPack_;  // a dry run's: what the check over every record found for a pack and a compaction after it
};

// Says the table's pending notes.
void sayNotes(OpenTable& t, const WorkContext& c);
// The two rewrites carried out now, with the default error handling.
void packNow(OpenTable& t, const WorkContext& c);
bool memoPackNow(OpenTable& t, const MemoPackPlan& plan, const WorkContext& c);

}  // namespace quern::table
