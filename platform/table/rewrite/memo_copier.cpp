#include "platform/table/rewrite/memo_copier.h"

#include <algorithm>
#include <cstring>

#include "platform/table/format.h"
#include "platform/table/rewrite/record_walk.h"

namespace quern::table {
namespace {

using Kind = CopyStop::Kind;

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

}  // namespace

MemoCopier::MemoCopier(OpenTable& t, std::vector<Layout>& layouts, size_t out, Reader& memos, Use use, Sink* memoOut)
    : t_(t),
      layouts_(layouts),
      out_(out),
      seesDeleted_(std::any_of(layouts.begin(), layouts.end(), [](const Layout& l) { return !l.liveOnly; })),
      oldBs_(t.memoHeader.blockSize),
      memos_(memos),
      use_(use),
      memoOut_(memoOut) {
  for (const auto& field : t.header.fields)
    if (dbf::memoType(field.type)) fields_.push_back({field.offset, field.length, fpt::largestRef(field.length)});
}

CopyStop MemoCopier::record(const uint8_t* rec, uint8_t* copy) {
  const bool isLive = rec[0] != dbf::kDeleted;
  if (!isLive && (!seesDeleted_ || deletedLeadsNowhere_)) return {};
  for (const MemoField& field : fields_) {
    const fpt::Ref ref = fpt::decodeRef(rec + field.offset, field.length);
    if (ref.kind == fpt::Ref::Kind::None) continue;
    uint64_t offset = 0, size = 0;
    bool there = ref.kind == fpt::Ref::Kind::Block && fpt::blockInFile(ref.block, oldBs_, t_.memoSize);
    if (there) {
      const uint8_t* head = nullptr;
      if (Status s = memos_.view(ref.block * oldBs_, fpt::kMemoHeaderSize, &head); !s)
        return CopyStop::of(Kind::Read, s);
      there = fpt::memoExtent(ref.block, oldBs_, t_.memoSize, head, &offset, &size);
    }
    if (!there) {
      // It fails every compaction that sees the record: when the one written
      // sees it, nothing can be written.
      const Nowhere why = whyNowhere(ref, oldBs_, t_.memoSize);
      if (isLive || !layouts_[out_].liveOnly) return {Kind::LeadsNowhere, why, Status::ok()};
      // A deleted record's fails only the compactions that see every record.
      deletedLeadsNowhere_ = true;
      nowhere_ = why;
      return {};
    }
    for (size_t k = 0; k < layouts_.size(); ++k) {
      Layout& l = layouts_[k];
      if (l.liveOnly ? !isLive : deletedLeadsNowhere_) continue;
      const uint64_t blocks = fpt::blocksFor(size, l.blockSize);
      if (l.next + blocks > UINT32_MAX || l.next > field.largest) return CopyStop::of(Kind::TooMany);
      if (k == out_) {
        if (CopyStop stop = put(l.next, offset, size)) return stop;
        if (copy != nullptr) fpt::encodeRef(l.next, ref, copy + field.offset, field.length);
      }
      l.end = l.next * l.blockSize + size;
      l.next += blocks;
    }
  }
  return {};
}

// The memo of `size` bytes at `offset` put at block `at` of the layout written.
CopyStop MemoCopier::put(uint64_t at, uint64_t offset, uint64_t size) {
  const Layout& l = layouts_[out_];
  // The previous memo's last block is filled only now: the file's last memo stays unpadded.
  const uint64_t pad = at * l.blockSize - l.end;
  switch (use_) {
    case Use::Count: break;
    case Use::Look: {
      bool zeros = false;
      moves_ = moves_ || offset != at * l.blockSize;
      if (!moves_)
        if (Status s = allZeros(memos_, l.end, pad, &zeros); !s) return CopyStop::of(Kind::Read, s);
      moves_ = moves_ || !zeros;
      break;
    }
    case Use::Copy:
      if (Status s = memoOut_->zeros(pad); !s) return CopyStop::of(Kind::Write, s);
      if (Status s = memos_.copyTo(offset, size, *memoOut_); !s)
        return CopyStop::of(s.file() == t_.memoPath ? Kind::Read : Kind::Write, s);
      break;
  }
  return {};
}

CopyStop lookBeforeWriting(OpenTable& t, std::vector<Layout> layouts, size_t out, Reader& records, Reader& memos,
                           bool packing, Found* found) {
  *found = Found::Differs;
  const uint32_t bs = t.memoHeader.blockSize;
  if (std::any_of(layouts.begin(), layouts.end(), [bs](const Layout& l) { return l.blockSize != bs; })) return {};
  bool zeros = false;
  if (Status s = allZeros(memos, fpt::kHeaderSize, fpt::firstBlock(bs) * bs - fpt::kHeaderSize, &zeros); !s)
    return CopyStop::of(Kind::Read, s);
  if (!zeros) return {};
  MemoCopier copier(t, layouts, out, memos, MemoCopier::Use::Look);
  const uint32_t rl = t.header.recordLength;
  std::vector<uint8_t> copy(rl);
  CopyStop stopped;
  bool deleted = false, differs = false;
  const Status read = walkRecords(records, t.header, 0, [&](const uint8_t* p, uint64_t, uint64_t n) {
    for (const uint8_t* rec = p; rec < p + n * rl; rec += rl) {
      if (packing && (deleted = rec[0] == dbf::kDeleted)) return false;
      std::memcpy(copy.data(), rec, rl);
      if ((stopped = copier.record(rec, copy.data()))) return false;
      // A reference rewritten in another form names the same block: it differs all the same.
      if ((differs = copier.moves() || std::memcmp(copy.data(), rec, rl) != 0)) return false;
    }
    return true;
  });
  if (!read) return CopyStop::of(Kind::Read, read);
  if (deleted) *found = Found::Deleted;
  if (stopped) return stopped;
  if (deleted || differs || layouts[out].end != t.memoSize) return {};
  uint8_t head[fpt::kHeaderSize], now[fpt::kHeaderSize];
  fpt::encodeHeader(static_cast<uint32_t>(layouts[out].next), static_cast<uint16_t>(bs), head);
  if (Status s = memos.read(0, now, sizeof now); !s) return CopyStop::of(Kind::Read, s);
  // A dry run's open leaves the signature unwritten that a real open writes.
  if (!t.memoHeader.signature) fpt::applySignature(now);
  if (std::memcmp(head, now, sizeof head) == 0) *found = Found::Same;
  return {};
}

bool chunkDone(OpenTable& t, const Fraction& fraction, uint64_t done, CopyStop* stop) {
  if (t.othersAsked()) {
    *stop = CopyStop::of(CopyStop::Kind::InUse);
    return false;
  }
  if (fraction) fraction(static_cast<double>(done) / static_cast<double>(t.header.count));
  return true;
}

}  // namespace quern::table
