// Compactions around a pack in one pass over both files. Each compaction in
// record order leaves the memos of the records it sees one after the other,
// so what the last compaction writes depends only on the records it sees and
// its block size: the live records' memos after a pack, every record's memos
// before it. The pass writes that directly from the old files, and keeps
// count of where every compaction of the plan would put each memo, so that
// block numbers that would not fit are noticed as the calls would notice them.
//
// The pieces, in the order the pass uses them: the layouts of the plan's
// compactions; the look before writing (memo_copier.h), which makes the pass
// against the files there are up to the first deleted record or difference
// (so a table packed and compacted a moment before is read once and only its
// end tidied); the working files (working_files.h); the copier (memo_copier.h);
// the switch (switch.cpp).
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
using Outcome = FusedOutcome;

Outcome failed(Kind kind, Status s) { return {Outcome::Kind::Failed, {}, Failure::of(kind, std::move(s))}; }
Outcome oneByOne() { return {Outcome::Kind::OneByOne, {}, {}}; }

// Every compaction's layout, as it would be when the ones before it succeed.
// After the pack the block size kept may be the one before the pack or, when
// those compactions failed, the file's own: both are followed.
struct Layouts {
  std::vector<Layout> list;
  size_t out = 0;            // the layout of the compaction whose file stays
  uint32_t blockSize = 0;    // its block size
  bool outLive = false;      // it sees the live records only
  uint32_t afterDone = 0;    // the block size after the pack when the compactions before it succeed
  uint32_t afterFailed = 0;  // ... and when they fail

  Layouts(const FusedPlan& plan, uint32_t oldBs) {
    uint32_t current = oldBs;
    for (uint32_t b : plan.before) {
      if (b != 0) current = b;
      add(current, false);
    }
    afterDone = current;
    afterFailed = oldBs;
    for (uint32_t b : plan.after) {
      if (b != 0) afterDone = afterFailed = b;
      add(afterDone, true);
      if (!plan.before.empty()) add(afterFailed, true);
    }
    outLive = !plan.after.empty();
    blockSize = outLive ? afterDone : current;
    out = add(blockSize, outLive);
  }

 private:
  size_t add(uint32_t bs, bool liveOnly) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].blockSize == bs && list[i].liveOnly == liveOnly) return i;
    list.emplace_back(bs, liveOnly);
    return list.size() - 1;
  }
};

// A stop of the copy or the look as the pass's outcome: what one pass cannot
// do as the calls one by one do is left to them.
Outcome stopped(OpenTable& t, const CopyStop& stop) {
  switch (stop.kind) {
    case CopyStop::Kind::None: return {};
    case CopyStop::Kind::LeadsNowhere:
    case CopyStop::Kind::TooMany: return oneByOne();
    case CopyStop::Kind::Read: return failed(Kind::Read, stop.status);
    case CopyStop::Kind::Write: return failed(Kind::Write, stop.status);
    case CopyStop::Kind::InUse: break;
  }
  return {Outcome::Kind::Failed, {}, inUse(t)};
}

}  // namespace

Outcome fusedPackTable(OpenTable& t, const FusedPlan& plan, const Fraction& fraction) {
  if (!t.hasMemo() || (plan.before.empty() && plan.after.empty())) return oneByOne();
  Layouts layouts(plan, t.memoHeader.blockSize);
  Reader records(*t.dbf, t.tableSize);
  Reader memos(*t.memo, t.memoSize);
  Found found = Found::Differs;
  if (CopyStop stop = lookBeforeWriting(t, layouts.list, layouts.out, records, memos, true, &found))
    return stopped(t, stop);
  // Only a switch needs the checksums, and what the look read counts for
  // them; the files it replaces need no cache of what the pass has read.
  if (found != Found::Same) {
    records.keepChecksum(t.headerBytes.data(), t.headerBytes.size(), Reader::Passed::Dropped);
    if (Status s = memos.keepChecksumFromStart(Reader::Passed::Dropped); !s) return failed(Kind::Read, s);
  }

  RewriteHold hold(t);
  if (!hold.held()) return stopped(t, CopyStop::of(CopyStop::Kind::InUse));
  if (found == Found::Same) {
    // Packed and compacted already: the pack only tidies the table's end.
    if (t.othersAsked()) return stopped(t, CopyStop::of(CopyStop::Kind::InUse));
    if (Failure f = packInPlace(t)) return {Outcome::Kind::Failed, {}, f};
    if (fraction) fraction(1.0);
    return {};
  }
  WorkingFiles work;
  if (!work.make(t).isOk()) return oneByOne();

  const uint32_t rl = t.header.recordLength;
  std::vector<uint8_t> header = t.headerBytes;
  stampDate(header.data());
  Writer memoOut(work.memo().file(), 0, bufferFor(t.memoSize));
  if (Status s = startSharedTemp(memoOut, layouts.blockSize); !s) return failed(Kind::Write, s);
  Writer tableOut(work.table().file(), 0, bufferFor(t.tableSize));
  if (Status s = tableOut.append(header.data(), header.size()); !s) return failed(Kind::Write, s);

  MemoCopier copier(t, layouts.list, layouts.out, memos, MemoCopier::Use::Copy, &memoOut);
  CopyStop stop;
  uint64_t live = 0;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl) {
      uint8_t* copy = nullptr;
      if (rec[0] != dbf::kDeleted) {
        if (Status s = tableOut.claim(rl, &copy); !s) {
          stop = CopyStop::of(CopyStop::Kind::Write, s);
          return false;
        }
        std::memcpy(copy, rec, rl);
        ++live;
      }
      if (!copier.record(rec, copy)) {
        stop = copier.stop();
        return false;
      }
    }
    return chunkDone(t, fraction, i + n, &stop);
  });
  if (!read) return failed(Kind::Read, read);
  if (stop) return stopped(t, stop);
  // The compactions after the pack keep the file's own block size when the
  // ones before it failed: the layout written must be the one they make.
  if (copier.deletedLeadsNowhere() && layouts.afterFailed != layouts.afterDone) return oneByOne();

  const uint8_t eofByte = dbf::kEndOfFile;
  if (Status s = tableOut.append(&eofByte, 1); !s) return failed(Kind::Write, s);
  const uint64_t tableSize = tableOut.position();
  const uint64_t memoSize = memoOut.position();
  if (Status s = tableOut.flush(); !s) return failed(Kind::Write, s);
  if (Status s = memoOut.flush(); !s) return failed(Kind::Write, s);
  endian::putLE32(header.data() + dbf::kOffCount, static_cast<uint32_t>(live));
  if (Status s = work.table().file().write(0, header.data(), dbf::kHeaderSize); !s) return failed(Kind::Write, s);
  const fpt::Header memoHeader{static_cast<uint32_t>(layouts.list[layouts.out].next), layouts.blockSize, true};

  Outcome done;
  if (copier.deletedLeadsNowhere()) done.notes.assign(plan.before.size(), leadsNowhereNote(t, copier.nowhere()));
  if (Failure failure =
          switchToNewFiles(t, work.table(), header, tableSize, work.memo(), memoHeader, memoSize, records, memos)) {
    done.kind = Outcome::Kind::Failed;
    done.failure = std::move(failure);
  }
  return done;
}

}  // namespace quern::table
