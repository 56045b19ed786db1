// Compactions around a pack in one pass over both files. Each compaction in
// record order leaves the memos of the records it sees one after the other,
// so what the last compaction writes depends only on the records it sees and
// its block size: the live records' memos after a pack, every record's memos
// before it. The pass writes that directly from the old files, and keeps
// count of where every compaction of the plan would put each memo, so that
// block numbers that would not fit are noticed as the calls would notice them.
//
// The pieces, in the order the pass uses them: the layouts of the plan's
// compactions; the look before writing, which makes the pass against the
// files there are up to the first deleted record or difference (so a table
// packed and compacted a moment before is read once and only its end
// tidied); the working files (working_files.h); the copier of records and
// memos; the switch (switch.cpp).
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
    list.push_back({bs, liveOnly, fpt::firstBlock(bs)});
    return list.size() - 1;
  }
};

// A memo that fits the window goes from there to the sink in one piece.
Status copyMemo(Reader& from, uint64_t offset, uint64_t size, Sink& to) {
  if (size > from.capacity()) return from.copyTo(offset, size, to);
  const uint8_t* p = nullptr;
  if (Status s = from.view(offset, static_cast<size_t>(size), &p); !s) return s;
  return to.append(p, static_cast<size_t>(size));
}

// Whether the n bytes at `offset` are all there and all zeros.
Status allZeros(Reader& in, uint64_t offset, uint64_t n, bool* zeros) {
  *zeros = offset <= in.fileSize() && n <= in.fileSize() - offset;
  while (n > 0 && *zeros) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, in.capacity()));
    const uint8_t* p = nullptr;
    if (Status s = in.view(offset, take, &p); !s) return s;
    *zeros = std::all_of(p, p + take, [](uint8_t b) { return b == 0; });
    offset += take;
    n -= take;
  }
  return Status::ok();
}

// The copier of records and memos: each memo a record refers to goes to the
// memo sink at the place the last compaction gives it, and the reference in
// the record's copy is rewritten to match; every compaction's layout counts it.
// Without a sink it only finds whether the memos stay where they are.
class Copier {
 public:
  Copier(OpenTable& t, Layouts& layouts, bool checkDeleted, Reader& memos, Sink* memoOut)
      : t_(t),
        layouts_(layouts),
        checkDeleted_(checkDeleted),
        oldBs_(t.memoHeader.blockSize),
        memos_(memos),
        memoOut_(memoOut),
        end_(fpt::firstBlock(layouts.blockSize) * layouts.blockSize) {
    for (const auto& field : t.header.fields)
      if (dbf::memoType(field.type)) fields_.push_back({field.offset, field.length, fpt::largestRef(field.length)});
  }

  // One record, and `copy` its copy in the new table (live records only).
  // Done to go on, otherwise the pass stops with that outcome.
  Outcome record(const uint8_t* rec, uint8_t* copy) {
    const bool isLive = rec[0] != dbf::kDeleted;
    if (!isLive && (!checkDeleted_ || deletedLeadsNowhere_)) return {};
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
          if (Outcome o = put(l.next, offset, size); o.kind != Outcome::Kind::Done) return o;
          if (isLive) fpt::encodeRef(l.next, ref, copy + field.offset, field.length);
        }
        l.next += blocks;
      }
    }
    return {};
  }

  // The compactions before the pack failed on a deleted record's reference; why.
  bool deletedLeadsNowhere() const { return deletedLeadsNowhere_; }
  Nowhere nowhere() const { return nowhere_; }
  // Without a sink: a memo would move, or the bytes between two memos are not zeros.
  bool moves() const { return moves_; }
  // Where the last memo ends in the new file.
  uint64_t end() const { return end_; }

 private:
  struct MemoField {
    uint32_t offset, length;
    uint64_t largest;  // block number that the reference can hold
  };

  // The memo of `size` bytes at `offset` put at block `at` of the new file.
  Outcome put(uint64_t at, uint64_t offset, uint64_t size) {
    // The previous memo's last block is filled only now: the file's last memo stays unpadded.
    const uint64_t pad = at * layouts_.blockSize - end_;
    if (memoOut_ == nullptr) {
      bool zeros = false;
      moves_ = moves_ || offset != at * layouts_.blockSize;
      if (!moves_)
        if (Status s = allZeros(memos_, end_, pad, &zeros); !s) return failed(Kind::Read, s);
      moves_ = moves_ || !zeros;
    } else {
      if (Status s = memoOut_->zeros(pad); !s) return failed(Kind::Write, s);
      if (Status s = copyMemo(memos_, offset, size, *memoOut_); !s)
        return failed(s.file() == t_.memoPath ? Kind::Read : Kind::Write, s);
    }
    end_ = at * layouts_.blockSize + size;
    return {};
  }

  OpenTable& t_;
  Layouts& layouts_;
  bool checkDeleted_;
  uint32_t oldBs_;
  Reader& memos_;
  Sink* memoOut_;
  std::vector<MemoField> fields_;
  uint64_t end_;
  bool moves_ = false;
  bool deletedLeadsNowhere_ = false;
  Nowhere nowhere_ = Nowhere::PastTheEnd;  // the first such reference's, in record order
};

// What a look at the files finds before anything is written.
enum class Found {
  Deleted,  // a record marked as deleted: the pack has work
  Differs,  // a compaction would change the memo file or a reference
  Same,     // nothing deleted, and every compaction would leave the files as they are
};

// Whether every compaction of the plan keeps the memo file's block size, so
// that one by one each would find the files compact and make no working file.
bool keepsBlockSize(const FusedPlan& plan, uint32_t oldBs) {
  auto keeps = [oldBs](uint32_t b) { return b == 0 || b == oldBs; };
  return std::all_of(plan.before.begin(), plan.before.end(), keeps) &&
         std::all_of(plan.after.begin(), plan.after.end(), keeps);
}

// The pass made against the files there are instead of new ones, up to the
// first deleted record or the first difference, through the windows that the
// pass itself then goes on with. Stops with the outcome the pass would meet
// on the way (references that lead nowhere or do not fit, a read error).
Outcome lookBeforeWriting(OpenTable& t, const FusedPlan& plan, Reader& records, Reader& memos, Found* found) {
  *found = Found::Differs;
  const uint32_t bs = t.memoHeader.blockSize;
  if (!keepsBlockSize(plan, bs)) return {};
  Layouts layouts(plan, bs);
  bool zeros = false;
  if (Status s = allZeros(memos, fpt::kHeaderSize, fpt::firstBlock(bs) * bs - fpt::kHeaderSize, &zeros); !s)
    return failed(Kind::Read, s);
  if (!zeros) return {};
  Copier copier(t, layouts, false, memos, nullptr);
  const uint32_t rl = t.header.recordLength;
  std::vector<uint8_t> copy(rl);
  Outcome stopped;
  bool deleted = false;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t, uint64_t n) {
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl) {
      if ((deleted = rec[0] == dbf::kDeleted)) return false;
      std::memcpy(copy.data(), rec, rl);
      if (stopped = copier.record(rec, copy.data()); stopped.kind != Outcome::Kind::Done) return false;
      if (copier.moves() || std::memcmp(copy.data(), rec, rl) != 0) return false;
    }
    return true;
  });
  if (!read) return failed(Kind::Read, read);
  if (deleted) *found = Found::Deleted;
  if (stopped.kind != Outcome::Kind::Done) return stopped;
  if (deleted || copier.moves() || copier.end() != t.memoSize) return {};
  uint8_t head[fpt::kHeaderSize], now[fpt::kHeaderSize];
  fpt::encodeHeader(static_cast<uint32_t>(layouts.list[layouts.out].next), static_cast<uint16_t>(bs), head);
  if (Status s = memos.read(0, now, sizeof now); !s) return failed(Kind::Read, s);
  if (std::memcmp(head, now, sizeof head) == 0) *found = Found::Same;
  return {};
}

}  // namespace

Outcome fusedPackTable(OpenTable& t, const FusedPlan& plan, const Fraction& fraction) {
  if (!t.hasMemo() || (plan.before.empty() && plan.after.empty())) return oneByOne();
  Reader records(*t.dbf, t.tableSize);
  records.keepChecksum(t.headerBytes.data(), t.headerBytes.size());
  Reader memos(*t.memo, t.memoSize);
  Found found = Found::Differs;
  if (Outcome o = lookBeforeWriting(t, plan, records, memos, &found); o.kind != Outcome::Kind::Done) return o;

  RewriteHold hold(t);
  if (!hold.held()) return {Outcome::Kind::Failed, {}, inUse(t)};
  if (found == Found::Same) {
    // Packed and compacted already: the pack only tidies the table's end.
    if (t.othersAsked()) return {Outcome::Kind::Failed, {}, inUse(t)};
    if (Failure f = packInPlace(t)) return {Outcome::Kind::Failed, {}, f};
    if (fraction) fraction(1.0);
    return {};
  }
  WorkingFiles work;
  if (!work.make(t).isOk()) return oneByOne();

  Layouts layouts(plan, t.memoHeader.blockSize);
  const uint32_t rl = t.header.recordLength;
  std::vector<uint8_t> header = t.headerBytes;
  stampDate(header.data());
  Writer memoOut(work.memo().file(), 0, bufferFor(t.memoSize));
  if (Status s = startSharedTemp(memoOut, layouts.blockSize); !s) return failed(Kind::Write, s);
  Writer tableOut(work.table().file(), 0, bufferFor(t.tableSize));
  if (Status s = tableOut.append(header.data(), header.size()); !s) return failed(Kind::Write, s);

  Copier copier(t, layouts, !plan.before.empty(), memos, &memoOut);
  Outcome stopped;
  uint64_t live = 0;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl) {
      uint8_t* copy = nullptr;
      if (rec[0] != dbf::kDeleted) {
        if (Status s = tableOut.claim(rl, &copy); !s) {
          stopped = failed(Kind::Write, s);
          return false;
        }
        std::memcpy(copy, rec, rl);
        ++live;
      }
      if (stopped = copier.record(rec, copy); stopped.kind != Outcome::Kind::Done) return false;
    }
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
  endian::putLE32(header.data() + dbf::kOffCount, static_cast<uint32_t>(live));
  if (Status s = work.table().file().write(0, header.data(), dbf::kHeaderSize); !s) return failed(Kind::Write, s);
  const fpt::Header memoHeader{static_cast<uint32_t>(layouts.list[layouts.out].next), layouts.blockSize, true};

  Outcome done;
  if (copier.deletedLeadsNowhere()) done.notes.assign(plan.before.size(), leadsNowhereNote(t, copier.nowhere()));
  if (Failure failure =
          switchToNewFiles(t, work.table(), header, tableSize, work.memo(), memoHeader, memoSize, records)) {
    done.kind = Outcome::Kind::Failed;
    done.failure = std::move(failure);
  }
  return done;
}

}  // namespace quern::table
