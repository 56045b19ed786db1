// Compactions around a pack in one pass over both files. Each compaction in
// record order leaves the memos of the records it sees one after the other,
// so what the last compaction writes depends only on the records it sees and
// its block size: the live records' memos after a pack, every record's memos
// before it. The pass writes that directly from the old files, and keeps
// count of where every compaction of the plan would put each memo, so that
// block numbers that would not fit are noticed as the calls would notice them.
//
// The pieces, in the order the pass uses them: the layouts of the plan's
// compactions, the look for a deleted record, the working files
// (working_files.h), the copier of records and memos, the switch (switch.cpp).
#include <algorithm>
#include <cstring>

#include "platform/table/format.h"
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

// Where one compaction of the plan puts the memos: block size, the records it
// sees (after the pack only the live ones), its next free block.
struct Layout {
  uint32_t blockSize;
  bool liveOnly;
  uint64_t next;
};

// Every compaction's layout, as it would be when the ones before it succeed.
// After the pack the block size kept may be the one before the pack or, when
// those compactions failed, the file's own: both are followed.
struct Layouts {
  std::vector<Layout> list;
  size_t out = 0;          // the layout of the compaction whose file stays
  uint32_t blockSize = 0;  // its block size
  bool outLive = false;    // it sees the live records only
  uint32_t afterDone = 0;  // the block size after the pack when the compactions before it succeed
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
    list.push_back({bs, liveOnly, fpt::firstBlock(bs)});
    return list.size() - 1;
  }
};

// A memo that fits the window goes from there to the writer in one piece.
Status copyMemo(Reader& from, uint64_t offset, uint64_t size, Writer& to) {
  if (size > from.capacity()) return from.copyTo(offset, size, to);
  const uint8_t* p = nullptr;
  if (Status s = from.view(offset, static_cast<size_t>(size), &p); !s) return s;
  return to.append(p, static_cast<size_t>(size));
}

// The copier of records and memos: a live record goes to the new table with
// its references rewritten, each memo it refers to into the new memo file at
// the place the last compaction gives it; every compaction's layout counts it.
class Copier {
 public:
  Copier(OpenTable& t, Layouts& layouts, bool checkDeleted, Writer& tableOut, Writer& memoOut)
      : t_(t), layouts_(layouts), checkDeleted_(checkDeleted), oldBs_(t.memoHeader.blockSize),
        memos_(*t.memo, t.memoSize), tableOut_(tableOut), memoOut_(memoOut) {
    for (const auto& field : t.header.fields)
      if (dbf::memoType(field.type)) fields_.push_back({field.offset, field.length, fpt::largestRef(field.length)});
  }

  // One record; Done to go on, otherwise the pass stops with that outcome.
  Outcome record(const uint8_t* rec) {
    const bool isLive = rec[0] != dbf::kDeleted;
    if (!isLive && (!checkDeleted_ || deletedLeadsNowhere_)) return {};
    uint8_t* copy = nullptr;
    if (isLive) {
      if (Status s = tableOut_.claim(t_.header.recordLength, &copy); !s) return failed(Kind::Write, s);
      std::memcpy(copy, rec, t_.header.recordLength);
      ++live_;
    }
    for (const MemoField& field : fields_) {
      const fpt::Ref ref = fpt::decodeRef(rec + field.offset, field.length);
      if (ref.kind == fpt::Ref::Kind::None) continue;
      uint64_t offset = 0, size = 0;
      bool there = ref.kind == fpt::Ref::Kind::Block && fpt::blockInFile(ref.block, oldBs_, t_.memoSize);
      if (there) {
        const uint8_t* head = nullptr;
        if (Status s = memos_.view(ref.block * oldBs_, fpt::kMemoHeaderSize, &head); !s) return failed(Kind::Read, s);
        there = fpt::memoExtent(ref.block, oldBs_, t_.memoSize, head, &offset, &size);
      }
      if (!there) {
        // In a live record it fails every compaction: the calls one by one
        // leave the memo file alone and only pack.
        if (isLive || !layouts_.outLive) return oneByOne();
        // A reference leading nowhere in a deleted record fails the
        // compactions before the pack only.
        deletedLeadsNowhere_ = true;
        nowhere_ = whyNowhere(ref, oldBs_, t_.memoSize);
        return {};
      }
      for (size_t k = 0; k < layouts_.list.size(); ++k) {
        Layout& l = layouts_.list[k];
        if (l.liveOnly ? !isLive : deletedLeadsNowhere_) continue;
        const uint64_t blocks = fpt::blocksFor(size, l.blockSize);
        if (l.next + blocks > UINT32_MAX || l.next > field.largest) return oneByOne();
        if (k == layouts_.out) {
          if (Status s = memoOut_.zeros(pad_); !s) return failed(Kind::Write, s);
          if (Status s = copyMemo(memos_, offset, size, memoOut_); !s)
            return failed(s.file() == t_.memoPath ? Kind::Read : Kind::Write, s);
          pad_ = blocks * layouts_.blockSize - size;
          if (isLive) fpt::encodeRef(l.next, ref, copy + field.offset, field.length);
        }
        l.next += blocks;
      }
    }
    return {};
  }

  uint64_t live() const { return live_; }
  // The compactions before the pack failed on a deleted record's reference; why.
  bool deletedLeadsNowhere() const { return deletedLeadsNowhere_; }
  Nowhere nowhere() const { return nowhere_; }

 private:
  struct MemoField {
    uint32_t offset, length;
    uint64_t largest;  // block number that the reference can hold
  };
  OpenTable& t_;
  Layouts& layouts_;
  bool checkDeleted_;
  uint32_t oldBs_;
  Reader memos_;
  Writer& tableOut_;
  Writer& memoOut_;
  std::vector<MemoField> fields_;
  uint64_t live_ = 0;
  uint64_t pad_ = 0;  // the previous memo's last block is filled only when another follows
  bool deletedLeadsNowhere_ = false;
  Nowhere nowhere_ = Nowhere::PastTheEnd;  // the first such reference's, in record order
};

}  // namespace

Outcome fusedPackTable(OpenTable& t, const FusedPlan& plan, const Fraction& fraction) {
  if (!t.hasMemo() || (plan.before.empty() && plan.after.empty())) return oneByOne();
  Layouts layouts(plan, t.memoHeader.blockSize);

  // With no record deleted the pack only tidies the end in place and the
  // compactions find little or nothing to write: one by one is cheaper.
  const uint32_t rl = t.header.recordLength;
  Reader records(*t.dbf, t.tableSize);
  bool anyDeleted = false;
  Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t, uint64_t n) {
    anyDeleted = firstDeletedIn(p, n, rl) < n;
    return !anyDeleted;
  });
  if (!read) return failed(Kind::Read, read);
  if (!anyDeleted) return oneByOne();

  RewriteHold hold(t);
  if (!hold.held()) return {Outcome::Kind::Failed, {}, inUse(t)};
  WorkingFiles work;
  if (!work.make(t).isOk()) return oneByOne();

  std::vector<uint8_t> header = t.headerBytes;
  stampDate(header.data());
  Writer memoOut(work.memo().file(), 0, bufferFor(t.memoSize));
  if (Status s = startSharedTemp(memoOut, layouts.blockSize); !s) return failed(Kind::Write, s);
  Writer tableOut(work.table().file(), 0, bufferFor(t.tableSize));
  if (Status s = tableOut.append(header.data(), header.size()); !s) return failed(Kind::Write, s);

  Copier copier(t, layouts, !plan.before.empty(), tableOut, memoOut);
  Outcome stopped;
  read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl)
      if (stopped = copier.record(rec); stopped.kind != Outcome::Kind::Done) return false;
    if (t.othersAsked()) {
      stopped = {Outcome::Kind::Failed, {}, inUse(t)};
      return false;
    }
    if (fraction) fraction(static_cast<double>(i + n) / static_cast<double>(t.header.count));
    return true;
  });
  if (!read) return failed(Kind::Read, read);
  if (stopped.kind != Outcome::Kind::Done) return stopped;
  // The compactions after the pack keep the file's own block size when the
  // ones before it failed: the layout written must be the one they make.
  if (copier.deletedLeadsNowhere() && layouts.afterFailed != layouts.afterDone) return oneByOne();

  const uint8_t eofByte = dbf::kEndOfFile;
  if (Status s = tableOut.append(&eofByte, 1); !s) return failed(Kind::Write, s);
  const uint64_t tableSize = tableOut.position();
  const uint64_t memoSize = memoOut.position();
  if (Status s = tableOut.flush(); !s) return failed(Kind::Write, s);
  if (Status s = memoOut.flush(); !s) return failed(Kind::Write, s);
  endian::putLE32(header.data() + dbf::kOffCount, static_cast<uint32_t>(copier.live()));
  if (Status s = work.table().file().write(0, header.data(), dbf::kHeaderSize); !s) return failed(Kind::Write, s);
  const fpt::Header memoHeader{static_cast<uint32_t>(layouts.list[layouts.out].next), layouts.blockSize, true};

  Outcome done;
  if (copier.deletedLeadsNowhere()) done.notes.assign(plan.before.size(), leadsNowhereNote(t, copier.nowhere()));
  if (Failure failure = switchToNewFiles(t, work.table(), header, tableSize, work.memo(), memoHeader, memoSize)) {
    done.kind = Outcome::Kind::Failed;
    done.failure = std::move(failure);
  }
  return done;
}

}  // namespace quern::table
