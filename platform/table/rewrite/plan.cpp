#include "platform/table/rewrite/plan.h"

#include <algorithm>
#include <optional>

#include "platform/table/format.h"
#include "platform/table/rewrite/record_walk.h"

namespace quern::table {
namespace {

using Kind = Failure::Kind;

// The records not marked as deleted.
Status countLive(OpenTable& t, uint64_t* live) {
  const uint32_t rl = t.header.recordLength;
  Reader records(*t.dbf, t.tableSize);
  *live = 0;
  return walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t, uint64_t n) {
    for (uint64_t j = 0; j < n; ++j) *live += p[j * rl] != dbf::kDeleted;
    return true;
  });
}

}  // namespace

Plan::Key Plan::keyOf(File& f) {
  const FileId id = f.id();
  return {id.device, id.inode};
}

Failure Plan::carryOut(OpenTable& t, const FusedPlan& steps, bool packed, const AfterPack& known,
                       const Fraction& fraction, const Warn& warn) {
  // A compaction makes (or takes over) the shared working file, then the new table beside it.
  Status refusal = env_.couldCreate(t.names.path(kSharedMemoTemp));
  if (refusal) refusal = sharedTempRefusal(*t.names.folder);
  if (refusal) refusal = env_.couldCreate(t.names.path(t.names.newTable()));
  if (!refusal) return withoutWorkingFiles(t, steps, packed, refusal, warn);
  OpenTable::Planned left = t.planned;
  // The compaction whose memo file stays is the last one; every compaction
  // was found at its call to succeed (the memo file stays otherwise, and the
  // call did not become due). Its block size is the last one given.
  uint32_t bs = left.memoBlockSize != 0 ? left.memoBlockSize : t.memoHeader.blockSize;
  std::optional<bool> lastLiveOnly;  // the last compaction sees the live records only
  for (uint32_t b : steps.before) {
    if (b != 0) bs = b;
    lastLiveOnly = left.packed;
  }
  for (uint32_t b : steps.after) {
    if (b != 0) bs = b;
    lastLiveOnly = true;
  }
  if (packed)
    if (Failure f = planPack(t, &left, known); f) return f;
  if (lastLiveOnly && t.hasMemo()) {
    uint64_t size = known.memoSize;
    const MemoPackOutcome o = known.blockSize == bs && *lastLiveOnly
                                  ? MemoPackOutcome{}
                                  : checkMemoPack(t, bs, *lastLiveOnly, &size, fraction);
    if (o.kind == MemoPackOutcome::Kind::Failed) return o.failure;
    if (o.kind == MemoPackOutcome::Kind::Done) {
      env_.planSize(t.memo->id(), size);
      left.memoBlockSize = bs;
    }
  }
  remember(t, left);
  if (fraction) fraction(1.0);
  return {};
}

// The calls one by one where a compaction cannot make its working files
// (`refusal`): a compaction with anything to write says so and changes
// nothing; a pack makes its new table if the folder lets it.
Failure Plan::withoutWorkingFiles(OpenTable& t, const FusedPlan& steps, bool packed, const Status& refusal,
                                  const Warn& warn) {
  const uint32_t current = t.planned.memoBlockSize != 0 ? t.planned.memoBlockSize : t.memoHeader.blockSize;
  auto compactions = [&](const std::vector<uint32_t>& blockSizes) -> Failure {
    for (uint32_t b : blockSizes) {
      const MemoPackOutcome o = compactionWithoutWorkingFile(t, b != 0 ? b : current, refusal);
      if (o.kind == MemoPackOutcome::Kind::Failed) return o.failure;
      if (!o.note.empty()) warn(o.note);
    }
    return {};
  };
  if (Failure f = compactions(steps.before)) return f;
  if (packed) {
    OpenTable::Planned left = t.planned;
    if (Failure f = planPack(t, &left)) return f;
    remember(t, left);
  }
  return compactions(steps.after);
}

Failure Plan::planPack(OpenTable& t, OpenTable::Planned* left, const AfterPack& known) {
  uint64_t live = known.live;
  if (known.blockSize == 0)
    if (Status s = countLive(t, &live); !s) return Failure::of(Kind::Read, s);
  // With nothing to remove the pack only tidies the end in place; otherwise it makes the new table.
  if (!left->packed && live < t.header.count)
    if (Status s = env_.couldCreate(t.names.path(t.names.newTable())); !s) return Failure::of(Kind::Create, s);
  env_.planSize(t.dbf->id(), t.header.headerLength + live * t.header.recordLength + 1);
  left->packed = true;
  return {};
}

void Plan::remember(OpenTable& t, const OpenTable::Planned& left) {
  t.planned = left;
  tables_[keyOf(*t.dbf)] = left;
}

void Plan::restore(OpenTable& t) const {
  if (auto it = tables_.find(keyOf(*t.dbf)); it != tables_.end()) t.planned = it->second;
}

}  // namespace quern::table
