// The switch of a rewrite of both files: the new table and memo file take the
// old ones' names, both or neither across a crash (replace.h).
#include "platform/table/format.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/stream_io.h"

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
  // The new name must be durable before the marker goes: a power cut must not
  // leave an unmarked file at the shared name. The same sync makes the new
  // table's name durable, which the intent needs.
  if (Status s = names.folder->sync(); !s) return Failure::of(Kind::Write, s);
  if (Status s = tableNew.file().sync(); !s) return Failure::of(Kind::Write, s);
  uint8_t head[fpt::kHeaderSize];
  fpt::encodeHeader(memoHeader.nextFree, static_cast<uint16_t>(memoHeader.blockSize), head);
  if (Status s = memoNew.file().write(0, head, sizeof head); !s) return Failure::of(Kind::Write, s);
  if (Status s = memoNew.file().sync(); !s) return Failure::of(Kind::Write, s);
  uint32_t tableSum = 0, memoSum = 0;
  if (Status s = tableRead.wholeChecksum(&tableSum); !s) return Failure::of(Kind::Read, s);
  if (Status s = memoRead.wholeChecksum(&memoSum); !s) return Failure::of(Kind::Read, s);
  bool decided = false;
  const std::vector<Move> moves = {{names.newTable(), names.table, {}, {}, t.dbf->id(), tableSum},
                                   {names.newMemo(), baseName(t.memoPath), {}, {}, t.memo->id(), memoSum}};
  Status s = commitMoves(t.env, names, moves, &decided, [&t] { return t.othersAsked(); });
  if (!s && !decided) {
    if (s.code() == Status::Code::Busy) return inUse(t);
    if (savedMeanwhile(s)) return savedOver(t, s);
    return Failure::of(Kind::Write, s);
  }
  noteOpenDuringSwitch(t);
  // The switch stands: the new files are the table now. After a failure the
  // names are finished here if the folder lets us; otherwise the next open does.
  if (!s) {
    // Recovery reads the old files whole (their checksums) through handles
    // of its own, which our leases on them would refuse.
    t.releaseLeases();
    recover(t.env, names).ignore();  // what this cannot finish, the next open does
  }
  t.adopt(tableNew.keep(), headerBytes, tableSize);
  t.adoptMemo(memoNew.keep(), memoHeader, memoSize);
  return s ? Failure{} : Failure::of(Kind::Write, s);
}

}  // namespace quern::table
