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
using Outcome = MemoPackOutcome;

Outcome failed(Kind kind, Status s) { return {Outcome::Kind::Failed, "", Failure::of(kind, std::move(s))}; }
Outcome kept(const OpenTable& t, const char* why) {
  return {Outcome::Kind::Kept, t.shown(t.memoPath) + ": " + why, {}};
}
Outcome notPossible() { return {Outcome::Kind::NotPossible, "", {}}; }
// The working file could not be made: the compaction fails as a failed
// creation does, and says so.
Outcome noWorkingFile(const OpenTable& t, const Status& s) {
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

// The copy of one table and its memo file, field by field.
class MemoCopier {
 public:
  // Without `copyBodies` only the memos' headers are read: enough to find
  // where each memo lies and whether the copy could be made.
  // `in` reads the memo file; copiers that copy no bodies may share one.
  MemoCopier(OpenTable& t, uint32_t blockSize, Reader& in, Sink& memoOut, bool copyBodies = true)
      : t_(t),
        oldBs_(t.memoHeader.blockSize),
        newBs_(blockSize),
        in_(in),
        out_(memoOut),
        next_(fpt::firstBlock(blockSize)),
        copyBodies_(copyBodies) {}

  // Copies the memo a reference points at and rewrites the reference; false
  // when the copy cannot go on, with the reason in outcome().
  bool copyField(uint8_t* field, uint32_t length) {
    const fpt::Ref ref = fpt::decodeRef(field, length);
    if (ref.kind == fpt::Ref::Kind::None) return true;
    if (ref.kind == fpt::Ref::Kind::Bad || !fpt::blockInFile(ref.block, oldBs_, t_.memoSize))
      return stop(leadsNowhere(ref));
    uint8_t head[fpt::kMemoHeaderSize];
    if (Status s = in_.read(ref.block * oldBs_, head, sizeof head); !s) return stop(failed(Kind::Read, s));
    uint64_t offset = 0, size = 0;
    if (!fpt::memoExtent(ref.block, oldBs_, t_.memoSize, head, &offset, &size)) return stop(leadsNowhere(ref));
    const uint64_t blocks = fpt::blocksFor(size, newBs_);
    if (next_ + blocks > UINT32_MAX || !fpt::encodeRef(next_, ref, field, length)) return stop(kept(t_, kTooMany));
    // The previous memo's last block is filled only now: the file's last memo stays unpadded.
    if (Status s = out_.zeros(pad_); !s) return stop(failed(Kind::Write, s));
    if (!copyBodies_) {
      if (Status s = out_.zeros(size); !s) return stop(failed(Kind::Write, s));
    } else if (Status s = in_.copyTo(offset, size, out_); !s) {
      return stop(s.file() == t_.memoPath ? failed(Kind::Read, s) : failed(Kind::Write, s));
    }
    pad_ = blocks * newBs_ - size;
    next_ += blocks;
    return true;
  }

  const Outcome& outcome() const { return outcome_; }
  uint32_t nextFree() const { return static_cast<uint32_t>(next_); }

 private:
  OpenTable& t_;
  uint32_t oldBs_;
  uint32_t newBs_;
  Reader& in_;
  Sink& out_;
  uint64_t next_;
  uint64_t pad_ = 0;
  bool copyBodies_;
  Outcome outcome_;

  Outcome leadsNowhere(const fpt::Ref& ref) const {
    return {Outcome::Kind::Kept, leadsNowhereNote(t_, whyNowhere(ref, oldBs_, t_.memoSize)), {}};
  }
  bool stop(Outcome o) {
    outcome_ = std::move(o);
    return false;
  }
};

// Walks the records in record-number order, chunk by chunk, copying every
// memo through the copier; `chunkDone(work, first, n)` takes each chunk of n
// records from record index `first` with its references rewritten, and may
// stop the walk by returning a stop outcome.
// With `liveCopier`, the live records' memos also go through that copier (of
// a compaction after a pack), from the references as they were.
template <class ChunkDone>
Outcome copyRecords(OpenTable& t, MemoCopier& copier, Reader& records, const MemoPackPlan& plan,
                    const Fraction& fraction, ChunkDone chunkDone, bool liveOnly = false,
                    MemoCopier* liveCopier = nullptr, uint64_t* live = nullptr) {
  const uint32_t rl = t.header.recordLength;
  const uint64_t count = t.header.count;
  std::vector<const dbf::Field*> memoFields;
  for (const auto& field : t.header.fields)
    if (dbf::memoType(field.type)) memoFields.push_back(&field);
  std::vector<uint8_t> work, ref;  // ref: a reference as it was, for the live copier
  const uint64_t step = plan.step > 0 ? static_cast<uint64_t>(plan.step) : 1;
  Outcome o;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    work.assign(p, p + n * rl);
    for (uint64_t j = 0; j < n; ++j) {
      uint8_t* rec = work.data() + j * rl;
      const bool isLive = rec[0] != dbf::kDeleted;
      if (liveOnly && !isLive) continue;
      if (live != nullptr) *live += isLive;
      for (const dbf::Field* field : memoFields) {
        if (liveCopier != nullptr && isLive) {
          ref.assign(rec + field->offset, rec + field->offset + field->length);
          if (!liveCopier->copyField(ref.data(), field->length)) {
            o = liveCopier->outcome();
            return false;
          }
        }
        if (!copier.copyField(rec + field->offset, field->length)) {
          o = copier.outcome();
          return false;
        }
      }
      const uint64_t recno = i + j + 1;
      if (plan.perRecord && recno % step == 0) plan.perRecord(static_cast<long>(recno));
    }
    if (o = chunkDone(work.data(), i, n); o.kind != Outcome::Kind::Done) return false;
    if (t.othersAsked()) {
      o = {Outcome::Kind::Failed, "", inUse(t)};
      return false;
    }
    if (fraction) fraction(static_cast<double>(i + n) / static_cast<double>(count));
    return true;
  });
  return read ? o : failed(Kind::Read, read);
}

// Whether the compaction would write exactly the files there are: memos
// already in record order, nothing unreferenced, the same references. Reads
// only, and stops at the first difference. Kept and Failed outcomes are the
// ones the copy itself would meet.
Outcome alreadyCompact(OpenTable& t, uint32_t bs, bool* same) {
  *same = false;
  Reader existing(*t.memo, t.memoSize);
  Comparer memo(existing, fpt::kHeaderSize);
  if (!memo.zeros(fpt::firstBlock(bs) * bs - fpt::kHeaderSize)) return {};
  Reader memos(*t.memo, t.memoSize);
  MemoCopier copier(t, bs, memos, memo);
  Reader records(*t.dbf, t.tableSize);
  const uint32_t rl = t.header.recordLength;
  const Outcome o = copyRecords(t, copier, records, {}, {}, [&](const uint8_t* work, uint64_t first, uint64_t n) {
    const uint8_t* old = nullptr;
    const size_t bytes = static_cast<size_t>(n * rl);
    if (Status s = records.view(t.header.headerLength + first * rl, bytes, &old); !s) return failed(Kind::Read, s);
    return std::memcmp(old, work, bytes) == 0 ? Outcome{} : notPossible();  // a reference would change
  });
  if (memo.differs() || o.kind == Outcome::Kind::NotPossible) return {};
  if (o.kind != Outcome::Kind::Done) return o;
  if (memo.position() != t.memoSize) return {};
  uint8_t head[fpt::kHeaderSize], now[fpt::kHeaderSize];
  fpt::encodeHeader(copier.nextFree(), static_cast<uint16_t>(bs), head);
  if (Status s = existing.read(0, now, sizeof now); !s) return failed(Kind::Read, s);
  // A dry run's open leaves the signature unwritten that a real open writes.
  if (!t.memoHeader.signature) fpt::applySignature(now);
  *same = std::memcmp(head, now, sizeof head) == 0;
  return {};
}

// Takes what a copy would write and only counts it.
class Discard final : public Sink {
 public:
  Status append(const void*, size_t n) override {
    position_ += n;
    return Status::ok();
  }
  Status zeros(uint64_t n) override {
    position_ += n;
    return Status::ok();
  }
  uint64_t position() const override { return position_; }

 private:
  uint64_t position_ = 0;
};

}  // namespace

Outcome checkMemoPack(OpenTable& t, uint32_t blockSize, bool liveOnly, uint64_t* newSize, const Fraction& fraction,
                      AfterPack* afterPack) {
  if (!t.hasMemo()) return notPossible();
  Discard sink, liveSink;
  Reader memos(*t.memo, t.memoSize);
  MemoCopier copier(t, blockSize, memos, sink, false);
  MemoCopier liveCopier(t, blockSize, memos, liveSink, false);
  const bool both = afterPack != nullptr && !liveOnly;
  uint64_t live = 0;
  Reader records(*t.dbf, t.tableSize);
  const Outcome o = copyRecords(
      t, copier, records, {}, fraction, [](const uint8_t*, uint64_t, uint64_t) { return Outcome{}; }, liveOnly,
      both ? &liveCopier : nullptr, both ? &live : nullptr);
  // The new file starts with its header and the blocks up to the first memo.
  const uint64_t start = fpt::firstBlock(blockSize) * blockSize;
  if (newSize != nullptr) *newSize = start + sink.position();
  if (both && o.kind == Outcome::Kind::Done) *afterPack = {blockSize, live, start + liveSink.position()};
  return o;
}

Outcome compactionWithoutWorkingFile(OpenTable& t, uint32_t blockSize, const Status& refusal) {
  if (!t.hasMemo()) return notPossible();
  if (blockSize == t.memoHeader.blockSize) {
    bool same = false;
    if (Outcome o = alreadyCompact(t, blockSize, &same); o.kind != Outcome::Kind::Done || same) return o;
  }
  return noWorkingFile(t, refusal);
}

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

  // Nothing to do is found out by reading. A progress routine must see each
  // record once, so with one the copy goes ahead at once.
  if (bs == t.memoHeader.blockSize && !plan.perRecord) {
    bool same = false;
    if (Outcome o = alreadyCompact(t, bs, &same); o.kind != Outcome::Kind::Done || same) {
      if (same && fraction) fraction(1.0);
      return o;
    }
  }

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

  Reader memos(*t.memo, t.memoSize);
  MemoCopier copier(t, bs, memos, memoOut);
  Reader records(*t.dbf, t.tableSize);
  records.keepChecksum(t.headerBytes.data(), t.headerBytes.size());
  const uint32_t rl = t.header.recordLength;
  const Outcome o = copyRecords(t, copier, records, plan, fraction, [&](const uint8_t* work, uint64_t, uint64_t n) {
    Status s = tableOut.append(work, static_cast<size_t>(n * rl));
    return s ? Outcome{} : failed(Kind::Write, s);
  });
  if (o.kind != Outcome::Kind::Done) return o;
  // Whatever follows the records (the end byte) stays as it was.
  if (Status s = records.copyTo(t.header.dataEnd(), t.tableSize - t.header.dataEnd(), tableOut); !s)
    return failed(Kind::Read, s);
  const uint64_t tableSize = tableOut.position();
  const uint64_t memoSize = memoOut.position();
  if (Status s = tableOut.flush(); !s) return failed(Kind::Write, s);
  if (Status s = memoOut.flush(); !s) return failed(Kind::Write, s);
  if (Failure switched = switchToNewFiles(t, tableNew, t.headerBytes, tableSize, memoNew, {copier.nextFree(), bs, true},
                                          memoSize, records))
    return {Outcome::Kind::Failed, "", switched};
  return {};
}

}  // namespace quern::table
