// Compactions around a pack in one pass over both files. Each compaction in
// record order leaves the memos of the records it sees one after the other,
// so what the last compaction writes depends only on the records it sees and
// its block size: the live records' memos after a pack, every record's memos
// before it. The pass writes that directly from the old files, and keeps
// count of where every compaction of the plan would put each memo, so that
// block numbers that would not fit are noticed as the calls would notice them.
#include <algorithm>
#include <cstring>

#include "platform/table/format.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/stream_io.h"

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

class Layouts {
 public:
  size_t add(uint32_t blockSize, bool liveOnly) {
    for (size_t i = 0; i < list_.size(); ++i)
      if (list_[i].blockSize == blockSize && list_[i].liveOnly == liveOnly) return i;
    list_.push_back({blockSize, liveOnly, fpt::firstBlock(blockSize)});
    return list_.size() - 1;
  }
  std::vector<Layout>& all() { return list_; }

 private:
  std::vector<Layout> list_;
};

// A memo that fits the window goes from there to the writer in one piece.
Status copyMemo(Reader& from, uint64_t offset, uint64_t size, Writer& to) {
  if (size > from.capacity()) return from.copyTo(offset, size, to);
  const uint8_t* p = nullptr;
  if (Status s = from.view(offset, static_cast<size_t>(size), &p); !s) return s;
  return to.append(p, static_cast<size_t>(size));
}

}  // namespace

Outcome fusedPackTable(OpenTable& t, const FusedPlan& plan, const Fraction& fraction) {
  if (!t.hasMemo() || (plan.before.empty() && plan.after.empty())) return oneByOne();
  const uint32_t oldBs = t.memoHeader.blockSize;

  // Every compaction's layout, as it would be when the ones before it succeed.
  // After the pack the block size kept may be the one before the pack or,
  // when those compactions failed, the file's own: both are followed.
  Layouts layouts;
  uint32_t current = oldBs;
  for (uint32_t b : plan.before) {
    if (b != 0) current = b;
    layouts.add(current, false);
  }
  uint32_t afterDone = current, afterFailed = oldBs;
  for (uint32_t b : plan.after) {
    if (b != 0) afterDone = afterFailed = b;
    layouts.add(afterDone, true);
    if (!plan.before.empty()) layouts.add(afterFailed, true);
  }
  const bool outLive = !plan.after.empty();
  const uint32_t bs = outLive ? afterDone : current;  // of the compaction whose file stays
  const size_t out = layouts.add(bs, outLive);
  // A reference leading nowhere in a deleted record fails the compactions
  // before the pack only; checked when there are such compactions.
  const bool checkDeleted = !plan.before.empty();
  bool deletedLeadsNowhere = false;
  Nowhere nowhere = Nowhere::PastTheEnd;  // the first such reference's, in record order

  const uint32_t rl = t.header.recordLength;
  const uint64_t hl = t.header.headerLength;
  const uint64_t count = t.header.count;
  Reader records(*t.dbf, t.tableSize);
  const uint64_t chunk = std::max<uint64_t>(1, records.capacity() / rl);
  // With no record deleted the pack only tidies the end in place and the
  // compactions find little or nothing to write: one by one is cheaper.
  bool anyDeleted = false;
  for (uint64_t i = 0; i < count && !anyDeleted; i += chunk) {
    const uint64_t n = std::min(chunk, count - i);
    const uint8_t* p = nullptr;
    if (Status s = records.view(hl + i * rl, static_cast<size_t>(n * rl), &p); !s) return failed(Kind::Read, s);
    for (uint64_t j = 0; j < n && !anyDeleted; ++j) anyDeleted = p[j * rl] == dbf::kDeleted;
  }
  if (!anyDeleted) return oneByOne();

  RewriteHold hold(t);
  if (!hold.held()) return {Outcome::Kind::Failed, {}, inUse(t)};
  const WorkNames& names = t.names;
  if (!intentNameFree(t.env, names).isOk()) return oneByOne();
  std::unique_ptr<File> f;
  if (!acquireSharedTemp(t.env, names.dir, &f).isOk()) return oneByOne();
  ScratchFile memoNew(t.env, names.path(kSharedMemoTemp), std::move(f));
  if (!createScratch(t.env, names.path(names.newTable()), &f).isOk()) return oneByOne();
  ScratchFile tableNew(t.env, names.path(names.newTable()), std::move(f));
  t.prepareNewFile(memoNew.file(), t.memoPath);
  t.prepareNewFile(tableNew.file(), t.tablePath);

  std::vector<uint8_t> header = t.headerBytes;
  stampDate(header.data());
  Writer memoOut(memoNew.file(), 0, bufferFor(t.memoSize));
  if (Status s = startSharedTemp(memoOut, bs); !s) return failed(Kind::Write, s);
  Writer tableOut(tableNew.file(), 0, bufferFor(t.tableSize));
  if (Status s = tableOut.append(header.data(), header.size()); !s) return failed(Kind::Write, s);

  struct MemoField {
    uint32_t offset, length;
    uint64_t largest;  // block number that the reference can hold
  };
  std::vector<MemoField> memoFields;
  for (const auto& field : t.header.fields)
    if (dbf::memoType(field.type)) memoFields.push_back({field.offset, field.length, fpt::largestRef(field.length)});
  Reader memos(*t.memo, t.memoSize);
  uint64_t live = 0;
  uint64_t pad = 0;  // the previous memo's last block is filled only when another follows

  for (uint64_t i = 0; i < count; i += chunk) {
    const uint64_t n = std::min(chunk, count - i);
    const uint8_t* p = nullptr;
    if (Status s = records.view(hl + i * rl, static_cast<size_t>(n * rl), &p); !s) return failed(Kind::Read, s);
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl) {
      const bool isLive = rec[0] != dbf::kDeleted;
      if (!isLive && (!checkDeleted || deletedLeadsNowhere)) continue;
      uint8_t* copy = nullptr;
      if (isLive) {
        if (Status s = tableOut.claim(rl, &copy); !s) return failed(Kind::Write, s);
        std::memcpy(copy, rec, rl);
        ++live;
      }
      for (const MemoField& field : memoFields) {
        const fpt::Ref ref = fpt::decodeRef(rec + field.offset, field.length);
        if (ref.kind == fpt::Ref::Kind::None) continue;
        uint64_t offset = 0, size = 0;
        bool there = ref.kind == fpt::Ref::Kind::Block && fpt::blockInFile(ref.block, oldBs, t.memoSize);
        if (there) {
          const uint8_t* head = nullptr;
          if (Status s = memos.view(ref.block * oldBs, fpt::kMemoHeaderSize, &head); !s) return failed(Kind::Read, s);
          there = fpt::memoExtent(ref.block, oldBs, t.memoSize, head, &offset, &size);
        }
        if (!there) {
          // In a live record it fails every compaction: the calls one by one
          // leave the memo file alone and only pack.
          if (isLive || !outLive) return oneByOne();
          deletedLeadsNowhere = true;
          nowhere = whyNowhere(ref, oldBs, t.memoSize);
          break;
        }
        for (size_t k = 0; k < layouts.all().size(); ++k) {
          Layout& l = layouts.all()[k];
          if (l.liveOnly ? !isLive : deletedLeadsNowhere) continue;
          const uint64_t blocks = fpt::blocksFor(size, l.blockSize);
          if (l.next + blocks > UINT32_MAX || l.next > field.largest) return oneByOne();
          if (k == out) {
            if (Status s = memoOut.zeros(pad); !s) return failed(Kind::Write, s);
            if (Status s = copyMemo(memos, offset, size, memoOut); !s)
              return failed(s.file() == t.memoPath ? Kind::Read : Kind::Write, s);
            pad = blocks * bs - size;
            if (isLive) fpt::encodeRef(l.next, ref, copy + field.offset, field.length);
          }
          l.next += blocks;
        }
      }
    }
    if (t.othersAsked()) return {Outcome::Kind::Failed, {}, inUse(t)};
    if (fraction) fraction(static_cast<double>(i + n) / static_cast<double>(count));
  }
  // The compactions after the pack keep the file's own block size when the
  // ones before it failed: the layout written must be the one they make.
  if (deletedLeadsNowhere && afterFailed != afterDone) return oneByOne();

  const uint8_t eofByte = dbf::kEndOfFile;
  if (Status s = tableOut.append(&eofByte, 1); !s) return failed(Kind::Write, s);
  const uint64_t tableSize = tableOut.position();
  const uint64_t memoSize = memoOut.position();
  if (Status s = tableOut.flush(); !s) return failed(Kind::Write, s);
  if (Status s = memoOut.flush(); !s) return failed(Kind::Write, s);
  endian::putLE32(header.data() + dbf::kOffCount, static_cast<uint32_t>(live));
  if (Status s = tableNew.file().write(0, header.data(), dbf::kHeaderSize); !s) return failed(Kind::Write, s);
  const uint32_t nextFree = static_cast<uint32_t>(layouts.all()[out].next);

  Outcome done;
  if (deletedLeadsNowhere) done.notes.assign(plan.before.size(), leadsNowhereNote(t, nowhere));
  if (Failure failure = switchToNewFiles(t, tableNew, header, tableSize, memoNew, {nextFree, bs, true}, memoSize)) {
    done.kind = Outcome::Kind::Failed;
    done.failure = std::move(failure);
  }
  return done;
}

}  // namespace quern::table
