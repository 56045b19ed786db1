#include "platform/table/plan.h"

#include <algorithm>
#include <optional>

#include "platform/table/format.h"
#include "platform/table/stream_io.h"

namespace quern::table {
namespace {

using Kind = Failure::Kind;

// The records not marked as deleted.
Status countLive(OpenTable& t, uint64_t* live) {
  const uint32_t rl = t.header.recordLength;
  const uint64_t count = t.header.count;
  Reader records(*t.dbf, t.tableSize);
  const uint64_t chunk = std::max<uint64_t>(1, records.capacity() / rl);
  *live = 0;
  for (uint64_t i = 0; i < count; i += chunk) {
    const uint64_t n = std::min(chunk, count - i);
    const uint8_t* p = nullptr;
    if (Status s = records.view(t.header.headerLength + i * rl, static_cast<size_t>(n * rl), &p); !s) return s;
    for (uint64_t j = 0; j < n; ++j) *live += p[j * rl] != dbf::kDeleted;
  }
  return Status::ok();
}

}  // namespace

Plan::Key Plan::keyOf(File& f) {
  const FileId id = f.id();
  return {id.device, id.inode};
}

Failure Plan::carryOut(OpenTable& t, const FusedPlan& steps, bool packed, const Fraction& fraction) {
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
  // Both rewrites make their files beside the table: a folder that refuses
  // them refuses the pack (when it moves records) and every compaction.
  const std::string newTable = t.names.path(t.names.newTable());
  const Status canCreate = env_.couldCreate(newTable);

  uint64_t tableSize = t.tableSize;
  if (packed) {
    uint64_t live = 0;
    if (Status s = countLive(t, &live); !s) return Failure::of(Kind::Read, s);
    // Nothing to remove: the pack only tidies the end in place.
    if (!left.packed && live < t.header.count && !canCreate) return Failure::of(Kind::Create, canCreate);
    tableSize = t.header.headerLength + live * t.header.recordLength + 1;
    left.packed = true;
  }
  std::optional<uint64_t> memoSize;
  if (lastLiveOnly && t.hasMemo() && canCreate) {
    uint64_t size = 0;
    const MemoPackOutcome o = checkMemoPack(t, bs, *lastLiveOnly, &size, fraction);
    if (o.kind == MemoPackOutcome::Kind::Failed) return o.failure;
    if (o.kind == MemoPackOutcome::Kind::Done) {
      memoSize = size;
      left.memoBlockSize = bs;
    }
  }

  if (packed) env_.planSize(t.dbf->id(), tableSize);
  if (memoSize) env_.planSize(t.memo->id(), *memoSize);
  t.planned = left;
  tables_[keyOf(*t.dbf)] = left;
  if (fraction) fraction(1.0);
  return {};
}

void Plan::restore(OpenTable& t) const {
  if (auto it = tables_.find(keyOf(*t.dbf)); it != tables_.end()) t.planned = it->second;
}

}  // namespace quern::table
