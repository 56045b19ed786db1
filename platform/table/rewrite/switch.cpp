// The switch of a rewrite of both files: the new table and memo file take the
// old ones' names, both or neither across a crash (replace.h).
#include "platform/table/format.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/stream_io.h"
#include "platform/table/rewrite/switch_batch.h"

namespace quern::table {
namespace {
using Kind = Failure::Kind;
}  // namespace

Failure switchToNewFiles(OpenTable& t, ScratchFile& tableNew, const std::vector<uint8_t>& headerBytes,
                         uint64_t tableSize, ScratchFile& memoNew, const fpt::Header& memoHeader, uint64_t memoSize,
                         Reader& tableRead, Reader& memoRead) {
  const WorkNames& names = t.names;
  // Off the shared name before its final header clears the work marker: from
  // here on only this table's recovery may decide about the new memo file.
  if (Status s = names.folder->rename(memoNew.name(), names.newMemo()); !s) return Failure::of(Kind::Write, s);
  memoNew.renamed(names.newMemo());
  // Both files' data on its way first: the folder's sync then commits their
  // blocks with the names, and the table's own sync finds little left to do.
  tableNew.file().startWriteback(0, tableSize);
  memoNew.file().startWriteback(0, memoSize);
  uint32_t tableSum = 0, memoSum = 0;
  if (Status s = tableRead.wholeChecksum(&tableSum); !s) return Failure::of(Kind::Read, s);
  if (Status s = memoRead.wholeChecksum(&memoSum); !s) return Failure::of(Kind::Read, s);
  auto p = std::make_unique<PendingSwitch>(t, tableNew, memoNew);
  p->headerBytes = headerBytes;
  p->tableSize = tableSize;
  p->memoHeader = memoHeader;
  p->memoSize = memoSize;
  p->moves = {{names.newTable(), names.table, {}, {}, t.dbf->id(), tableSum},
              {names.newMemo(), baseName(t.memoPath), {}, {}, t.memo->id(), memoSum}};
  if (t.switchQueue != nullptr) {
    t.switchQueue->batch.push_back(std::move(p));
    t.switchWaits = true;
    return {};
  }
  std::vector<std::unique_ptr<PendingSwitch>> one;
  one.push_back(std::move(p));
  return std::move(switchTogether(one).front().failure);
}

}  // namespace quern::table
