/*
 * Compacts a table's memo file and answers beforehand, by reading only, what a compaction would
 * do. The check and the copy walk the records in order and hand them to a MemoCopier, which moves
 * the layouts forward; the look goes through lookBeforeWriting instead. Whatever ends one of them
 * early comes back as a CopyStop, which stopped() turns into the outcome for the caller. The
 * compaction itself looks first, then takes the hold, makes the working files, copies, flushes
 * both files and only then switches.
 */
#include <algorithm>
#include <cstring>

#include "platform/table/format.h"
#include "platform/table/rewrite/memo_copier.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/record_walk.h"
#include "platform/table/rewrite/stream_io.h"
#include "platform/table/rewrite/working_files.h"

namespace quern::table {
namespace {

using Kind = Failure::Kind;
using Outcome = MemoPackOutcome;

Outcome failed(Kind kind, Status s) { return {Outcome::Kind::Failed, "", Failure::of(kind, std::move(s))}; }
Outcome kept(const OpenTable& t, const char* why) {
  return {Outcome::Kind::Kept, t.shown(t.memoPath) + ": " + why, {}};
}
Outcome notPossible() { return {Outcome::Kind::NotPossible, "", {}}; }
// The working file could not be made: the compaction fails as a failed
// creation does, and says so.
Outcome noWorkingFile(const OpenTable& t, const Status& s) {
  // Busy and a full disk get fixed words; any other refusal uses the status's own text, or the
  // last phrase when that text is empty.
  std::string why = s.code() == Status::Code::Busy       ? "in use"
                    : s.code() == Status::Code::DiskFull ? "the disk is full"
                    : !s.what().empty()                  ? s.what()
                                                         : "it cannot be created";
  return {Outcome::Kind::NotPossible,
          t.shown(t.memoPath) + ": the working file " + t.shown(s.file()) + " could not be made (" + why +
              "); the memo file was kept as it was",
          {}};
}

const char* const kTooMany = "the new block numbers do not fit the references; the memo file was kept as it was";

// A stop of the copy or the look as the compaction's outcome.
Outcome stopped(const OpenTable& t, const CopyStop& stop) {
  // None gives a default outcome, whose kind is Done, so callers may pass a stop that never
  // happened. InUse leaves the switch for the return below it.
  switch (stop.kind) {
    case CopyStop::Kind::None: return {};
    case CopyStop::Kind::LeadsNowhere: return {Outcome::Kind::Kept, leadsNowhereNote(t, stop.why), {}};
    case CopyStop::Kind::TooMany: return kept(t, kTooMany);
    case CopyStop::Kind::Read: return failed(Kind::Read, stop.status);
    case CopyStop::Kind::Write: return failed(Kind::Write, stop.status);
    case CopyStop::Kind::InUse: break;
  }
  return {Outcome::Kind::Failed, "", inUse(t)};
}

}  // namespace

Outcome checkMemoPack(OpenTable& t, uint32_t blockSize, bool liveOnly, uint64_t* newSize, const Fraction& fraction,
                      AfterPack* afterPack) {
  if (!t.hasMemo()) return notPossible();
  // With `afterPack`, the compaction after a pack is counted beside it.
  const bool both = afterPack != nullptr && !liveOnly;
  // Layout 0 is the compaction asked about, and the copier counts in this vector by reference, so
  // the ends are read back from here after the walk. The optional second layout sees only the live
  // records.
  std::vector<Layout> layouts{{blockSize, liveOnly}};
  if (both) layouts.emplace_back(blockSize, true);
  Reader memos(*t.memo, t.memoSize);
  MemoCopier copier(t, layouts, 0, memos, MemoCopier::Use::Count);
  Reader records(*t.dbf, t.tableSize);
  const uint32_t rl = t.header.recordLength;
  uint64_t live = 0;
  CopyStop stop;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl) {
      // The first byte of a record is its deletion mark. Live records are counted whatever the
      // layouts see, as `afterPack` needs their number.
      live += rec[0] != dbf::kDeleted;
      if (!copier.record(rec, nullptr)) {
        stop = copier.stop();
        return false;
      }
    }
    return chunkDone(t, fraction, i + n, &stop);
  });
  // A walk ended by the callback is no read error: its reason is in `stop`, which is looked at
  // further down.
  if (!read) return failed(Kind::Read, read);
  // After a stop this is only the size reached so far, so the caller has to look at the outcome's
  // kind before using it.
  if (newSize != nullptr) *newSize = layouts[0].end;
  // Filled only after a walk over all records; otherwise the caller's value stays, where block
  // size 0 means nothing was found.
  if (both && !stop) *afterPack = {blockSize, live, layouts[1].end};
  return stopped(t, stop);
}

Outcome compactionWithoutWorkingFile(OpenTable& t, uint32_t blockSize, const Status& refusal) {
  if (!t.hasMemo()) return notPossible();
  Reader records(*t.dbf, t.tableSize);
  Reader memos(*t.memo, t.memoSize);
  Found found = Found::Differs;
  // With `packing` false the look does not stop at deleted records, so what remains to tell apart
  // is Same and Differs.
  if (CopyStop stop = lookBeforeWriting(t, {{blockSize, false}}, 0, records, memos, false, &found))
    return stopped(t, stop);
  return found == Found::Same ? Outcome{} : noWorkingFile(t, refusal);
}

// Each test relies on the one before it: the block number means something only once the reference
// is known to be a number. The last answer is reached by elimination, so call this only for a
// reference already found to lead nowhere.
Nowhere whyNowhere(const fpt::Ref& ref, uint32_t blockSize, uint64_t memoSize) {
  if (ref.kind == fpt::Ref::Kind::Bad) return Nowhere::NotANumber;
  if (ref.block < fpt::firstBlock(blockSize)) return Nowhere::InsideTheHeader;
  if (!fpt::blockInFile(ref.block, blockSize, memoSize)) return Nowhere::PastTheEnd;
  return Nowhere::LengthPastTheEnd;
}

std::string leadsNowhereNote(const OpenTable& t, Nowhere why) {
  const char* what = "";
  switch (why) {
    case Nowhere::NotANumber: what = "a record's memo reference is not a number"; break;
    case Nowhere::InsideTheHeader: what = "a record's memo reference leads into the memo file's header"; break;
    case Nowhere::PastTheEnd: what = "a record's memo reference leads past the end of the memo file"; break;
    case Nowhere::LengthPastTheEnd: what = "a memo a record refers to runs past the end of the memo file"; break;
  }
  return t.shown(t.memoPath) + ": " + what + "; the memo file was kept as it was";
}

Outcome memoPackTable(OpenTable& t, const MemoPackPlan& plan, const Fraction& fraction) {
  if (!t.hasMemo()) return notPossible();
  const uint32_t bs = plan.blockSize != 0 ? plan.blockSize : t.memoHeader.blockSize;
  std::vector<Layout> layouts{{bs, false}};

  // Nothing to do is found out by reading. A progress routine must see each
  // record once, so with one the copy goes ahead at once.
  if (!plan.perRecord) {
    Reader records(*t.dbf, t.tableSize);
    Reader memos(*t.memo, t.memoSize);
    Found found = Found::Differs;
    // `layouts` is passed by value, so the look moves its own copy forward and the copy below
    // still starts at the first block.
    if (CopyStop stop = lookBeforeWriting(t, layouts, 0, records, memos, false, &found)) return stopped(t, stop);
    if (found == Found::Same) {
      if (fraction) fraction(1.0);
      return {};
    }
  }

  // Declared before `files` and so destroyed after it: on every return the working files are dealt
  // with while the leases are still held.
  RewriteHold hold(t);
  if (!hold.held()) return {Outcome::Kind::Failed, "", inUse(t)};
  WorkingFiles files;
  if (Status s = files.make(t); !s) return noWorkingFile(t, s);
  ScratchFile& memoNew = files.memo();
  ScratchFile& tableNew = files.table();

  Writer memoOut(memoNew.file(), 0, bufferFor(t.memoSize));
  if (Status s = startSharedTemp(memoOut, bs); !s) return failed(Kind::Write, s);
  Writer tableOut(tableNew.file(), 0, bufferFor(t.tableSize));
  if (Status s = tableOut.append(t.headerBytes.data(), t.headerBytes.size()); !s) return failed(Kind::Write, s);

  // Read afresh under the hold; the files it replaces need no cache of what the pass has read.
  Reader records(*t.dbf, t.tableSize);
  // The header is already in memory, so its bytes go into the checksum here, ahead of the records
  // the walk reads. The switch notes the sums of both old files.
  records.keepChecksum(t.headerBytes.data(), t.headerBytes.size(), Reader::Passed::Dropped);
  Reader memos(*t.memo, t.memoSize);
  if (Status s = memos.keepChecksumFromStart(Reader::Passed::Dropped); !s) return failed(Kind::Read, s);
  MemoCopier copier(t, layouts, 0, memos, MemoCopier::Use::Copy, &memoOut);
  const uint32_t rl = t.header.recordLength;
  // A step of zero or less counts as 1, which also keeps the modulo below from dividing by zero.
  const uint64_t step = plan.step > 0 ? static_cast<uint64_t>(plan.step) : 1;
  std::vector<uint8_t> work;  // a chunk of records, their references rewritten
  CopyStop stop;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    work.assign(p, p + n * rl);
    for (uint64_t j = 0; j < n; ++j) {
      uint8_t* rec = work.data() + j * rl;
      // Source and copy are the same bytes in `work`, so a reference must be read before its new
      // value is written over it.
      if (!copier.record(rec, rec)) {
        stop = copier.stop();
        return false;
      }
      // Record numbers start at 1 while i and j start at 0: with i = 500 and j = 3 this is record
      // 504, and a step of 100 reports 100, 200 and so on.
      const uint64_t recno = i + j + 1;
      if (plan.perRecord && recno % step == 0) plan.perRecord(static_cast<long>(recno));
    }
    // The chunk goes out after its records' progress, as the calls are observed.
    if (Status s = tableOut.append(work.data(), work.size()); !s) {
      // A failed write is no read error either, so it travels through `stop` and comes out of
      // stopped() as a Write failure.
      stop = CopyStop::of(CopyStop::Kind::Write, s);
      return false;
    }
    return chunkDone(t, fraction, i + n, &stop);
  });
  if (!read) return failed(Kind::Read, read);
  if (stop) return stopped(t, stop);
  // Whatever follows the records (the end byte) stays as it was.
  if (Status s = records.copyTo(t.header.dataEnd(), t.tableSize - t.header.dataEnd(), tableOut); !s)
    return failed(Kind::Read, s);
  const uint64_t tableSize = tableOut.position();
  const uint64_t memoSize = memoOut.position();
  if (Status s = tableOut.flush(); !s) return failed(Kind::Write, s);
  if (Status s = memoOut.flush(); !s) return failed(Kind::Write, s);
  // After the walk `next` is the first block behind the last memo copied, so the header can be
  // built only now.
  const fpt::Header memoHeader{static_cast<uint32_t>(layouts[0].next), bs, true};
  if (Failure switched =
          switchToNewFiles(t, tableNew, t.headerBytes, tableSize, memoNew, memoHeader, memoSize, records, memos))
    return {Outcome::Kind::Failed, "", switched};
  return {};
}

}  // namespace quern::table
