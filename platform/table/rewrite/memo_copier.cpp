#include "platform/table/rewrite/memo_copier.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

#include "platform/table/format.h"
#include "platform/table/rewrite/record_walk.h"

namespace quern::table {
namespace {

using Kind = CopyStop::Kind;

// Whether the n bytes at `p` are zeros: a word at a time, the gaps between
// memos being short and many.
bool zeroBytes(const uint8_t* p, size_t n) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + sizeof any <= n; i += sizeof any) {
    uint64_t word = 0;
    std::memcpy(&word, p + i, sizeof word);
    any |= word;
  }
  for (; i < n; ++i) any |= p[i];
  return any == 0;
}

// Whether the n bytes at `offset` are all there and all zeros.
Status allZeros(Reader& in, uint64_t offset, uint64_t n, bool* zeros) {
  *zeros = offset <= in.fileSize() && n <= in.fileSize() - offset;
  while (n > 0 && *zeros) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, in.capacity()));
    const uint8_t* p = nullptr;
    if (Status s = in.view(offset, take, &p); !s) return s;
    *zeros = zeroBytes(p, take);
    offset += take;
    n -= take;
  }
  return Status::ok();
}

}  // namespace

MemoCopier::MemoCopier(OpenTable& t, std::vector<Layout>& layouts, size_t out, Reader& memos, Use use, Writer* memoOut)
    : t_(t),
      layouts_(layouts),
      out_(out),
      seesDeleted_(std::any_of(layouts.begin(), layouts.end(), [](const Layout& l) { return !l.liveOnly; })),
      bounds_(t.memoHeader.blockSize, t.memoSize),
      oldBs_(t.memoHeader.blockSize),
      memos_(memos),
      use_(use),
      memoOut_(memoOut) {
  for (const auto& field : t.header.fields)
    if (dbf::memoType(field.type)) fields_.push_back({field.offset, field.length, fpt::largestRef(field.length)});
}

bool MemoCopier::record(const uint8_t* rec, uint8_t* copy) {
  const bool isLive = rec[0] != dbf::kDeleted;
  if (!isLive && (!seesDeleted_ || deletedLeadsNowhere_)) return true;
  for (const MemoField& field : fields_) {
    const fpt::Ref ref = fpt::decodeRef(rec + field.offset, field.length);
    if (ref.kind == fpt::Ref::Kind::None) continue;
    uint64_t offset = 0, size = 0;
    bool there = ref.kind == fpt::Ref::Kind::Block && bounds_.holds(ref.block);
    if (there) {
      const uint8_t* head = nullptr;
      if (Status s = memos_.view(ref.block * oldBs_, fpt::kMemoHeaderSize, &head); !s)
        return stopped(CopyStop::of(Kind::Read, s));
      there = bounds_.extent(ref.block, head, &offset, &size);
    }
    if (!there) {
      // It fails every compaction that sees the record: when the one written
      // sees it, nothing can be written.
      const Nowhere why = whyNowhere(ref, oldBs_, t_.memoSize);
      if (isLive || !layouts_[out_].liveOnly) return stopped({Kind::LeadsNowhere, why, Status::ok()});
      // A deleted record's fails only the compactions that see every record.
      deletedLeadsNowhere_ = true;
      nowhere_ = why;
      return true;
    }
    for (size_t k = 0; k < layouts_.size(); ++k) {
      Layout& l = layouts_[k];
      if (l.liveOnly ? !isLive : deletedLeadsNowhere_) continue;
      const uint64_t blocks = fpt::blocksFor(size, l.blockSize);
      if (l.next + blocks > UINT32_MAX || l.next > field.largest) return stopped(CopyStop::of(Kind::TooMany));
      if (k == out_) {
        if (!put(l.next, offset, size)) return false;
        if (use_ == Use::Look)
          differs_ = differs_ || !fpt::refWritten(l.next, ref, rec + field.offset, field.length);
        else if (copy != nullptr)
          fpt::encodeRef(l.next, ref, copy + field.offset, field.length);
      }
      l.end = l.next * l.blockSize + size;
      l.next += blocks;
    }
  }
  return true;
}

// The memo of `size` bytes at `offset` put at block `at` of the layout written.
bool MemoCopier::put(uint64_t at, uint64_t offset, uint64_t size) {
  const Layout& l = layouts_[out_];
  // The previous memo's last block is filled only now: the file's last memo stays unpadded.
  const uint64_t pad = at * l.blockSize - l.end;
  switch (use_) {
    case Use::Count: break;
    case Use::Look: {
      bool zeros = false;
      differs_ = differs_ || offset != at * l.blockSize;
      if (!differs_)
        if (Status s = allZeros(memos_, l.end, pad, &zeros); !s) return stopped(CopyStop::of(Kind::Read, s));
      differs_ = differs_ || !zeros;
      break;
    }
    case Use::Copy:
      if (Status s = memoOut_->zeros(pad); !s) return stopped(CopyStop::of(Kind::Write, s));
      if (Status s = memos_.copyTo(offset, size, *memoOut_); !s)
        return stopped(CopyStop::of(s.file() == t_.memoPath ? Kind::Read : Kind::Write, s));
      break;
  }
  return true;
}

bool MemoCopier::stopped(CopyStop stop) {
  stop_ = std::move(stop);
  return false;
}

namespace {

// What a look over a run of records found: where it stopped and why, or,
// having seen them all, the layout after them.
struct RunLook {
  CopyStop stop;
  bool deleted = false;
  bool differs = false;
  Layout after;
  bool done() const { return stop || deleted || differs; }
};

// The look over the records [from, to) with the layout as it stands before
// them; `needless` says between chunks that its answer is not wanted after all
// (`*given` then is true).
RunLook lookAtRun(OpenTable& t, const Layout& before, uint64_t from, uint64_t to, Reader& records, Reader& memos,
                  bool packing, const std::function<bool()>& needless = {}, bool* given = nullptr) {
  RunLook run{{}, false, false, before};
  std::vector<Layout> one{before};
  MemoCopier copier(t, one, 0, memos, MemoCopier::Use::Look);
  const uint32_t rl = t.header.recordLength;
  const Status read = walkRecords(records, t.header, from, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    const uint8_t* const end = p + std::min(n, to - i) * rl;
    for (const uint8_t* rec = p; rec < end; rec += rl) {
      if (packing && (run.deleted = rec[0] == dbf::kDeleted)) return false;
      if (!copier.record(rec, nullptr)) {
        run.stop = copier.stop();
        return false;
      }
      if ((run.differs = copier.differs())) return false;
    }
    if (needless && needless()) return !(*given = true);
    return i + n < to;
  });
  if (!read) run.stop = CopyStop::of(Kind::Read, read);
  run.after = one[0];
  return run;
}

// The block the first memo reference of the records [from, to) names; 0 when none does.
Status firstNamedBlock(OpenTable& t, uint64_t from, uint64_t to, Reader& records, uint64_t* block) {
  *block = 0;
  const uint32_t rl = t.header.recordLength;
  const Status read = walkRecords(records, t.header, from, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    const uint8_t* const end = p + std::min(n, to - i) * rl;
    for (const uint8_t* rec = p; rec < end && *block == 0; rec += rl)
      for (const auto& field : t.header.fields)
        if (dbf::memoType(field.type)) {
          const fpt::Ref ref = fpt::decodeRef(rec + field.offset, field.length);
          if (ref.kind == fpt::Ref::Kind::Block) {
            *block = ref.block;
            break;
          }
        }
    return *block == 0 && i + n < to;
  });
  return read;
}

// A run looked at on its own, before the runs ahead of it are done: its
// layout is taken to start where its first reference leads. `block` is that
// block (0: the run refers to no memo, and its layout is whatever comes).
struct AheadLook {
  RunLook look;
  uint64_t block = 0;
  bool ran = false;  // false: the run is looked at in order after all
};

}  // namespace

CopyStop lookBeforeWriting(OpenTable& t, std::vector<Layout> layouts, size_t out, Reader& records, Reader& memos,
                           bool packing, Found* found, uint64_t partRecords) {
  *found = Found::Differs;
  const uint32_t bs = t.memoHeader.blockSize;
  if (std::any_of(layouts.begin(), layouts.end(), [bs](const Layout& l) { return l.blockSize != bs; })) return {};
  bool zeros = false;
  if (Status s = allZeros(memos, fpt::kHeaderSize, fpt::firstBlock(bs) * bs - fpt::kHeaderSize, &zeros); !s)
    return CopyStop::of(Kind::Read, s);
  if (!zeros) return {};
  // Every layout has the file's block size and, the look stopping at a
  // deleted record when packing, sees the same records: they put every memo
  // alike, and the one written stands for all.
  const Layout start = layouts[out];
  const uint64_t count = t.header.count;
  const uint32_t rl = t.header.recordLength;
  if (partRecords == 0) partRecords = std::max<uint64_t>(kLookPartBytes / rl, 1);
  const uint64_t parts = std::clamp<uint64_t>(count / partRecords, 1, kLookParts);
  const uint64_t per = (count + parts - 1) / parts;

  // A table compact already is looked at in parts at once: each part but
  // the first takes its layout to start where its first reference leads, and
  // holds when the parts before it end there, with zeros between. A part
  // that does not hold is looked at again, in order, from where they end:
  // the answer is the one of a look in record order.
  std::vector<AheadLook> ahead(parts, AheadLook{RunLook{{}, false, false, start}, 0, false});
  // The first part found to end the look: the parts after it need no answer.
  std::atomic<uint64_t> ending{parts};
  auto ends = [&ending](uint64_t k) {
    uint64_t first = ending.load();
    while (k < first && !ending.compare_exchange_weak(first, k)) {
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(parts);
  // Whatever ends the look, the parts on their threads end first.
  struct Joined {
    std::vector<std::thread>& threads;
    ~Joined() {
      for (std::thread& th : threads) th.join();
    }
  } joined{threads};
  for (uint64_t k = 1; k < parts; ++k) {
    try {
      threads.emplace_back([&t, &ahead, &ending, &ends, k, per, count, packing, start] {
        AheadLook& a = ahead[k];
        try {
          Reader ownRecords(*t.dbf, t.tableSize, kLookWindow);
          Reader ownMemos(*t.memo, t.memoSize, kLookWindow);
          const uint64_t from = k * per, to = std::min(count, from + per);
          if (Status s = firstNamedBlock(t, from, to, ownRecords, &a.block); !s) return;
          Layout guess = start;
          if (a.block != 0) {
            guess.next = a.block;
            guess.end = a.block * guess.blockSize;
          }
          bool given = false;
          a.look = lookAtRun(
              t, guess, from, to, ownRecords, ownMemos, packing, [&ending, k] { return ending.load() < k; }, &given);
          a.ran = !given;
          if (a.ran && a.look.done()) ends(k);
        } catch (...) {
          a.ran = false;  // looked at in order instead
        }
      });
    } catch (const std::system_error&) {
      break;  // the parts without a thread are looked at in order
    }
  }
  RunLook look = lookAtRun(t, start, 0, std::min(count, per), records, memos, packing);
  if (look.done()) ends(0);
  for (std::thread& th : threads) th.join();
  threads.clear();
  for (uint64_t k = 1; k < parts && !look.done(); ++k) {
    const AheadLook& a = ahead[k];
    bool holds = a.ran && (a.block == 0 || a.block == look.after.next);
    if (holds && a.block != 0) {
      const uint64_t at = a.block * bs;
      if (Status s = allZeros(memos, look.after.end, at - look.after.end, &zeros); !s)
        return CopyStop::of(Kind::Read, s);
      holds = zeros;
    }
    if (!holds) {
      look = lookAtRun(t, look.after, k * per, std::min(count, (k + 1) * per), records, memos, packing);
      continue;
    }
    const Layout before = look.after;
    look = a.look;
    if (a.block == 0 && !look.done()) look.after = before;
  }

  if (look.deleted) *found = Found::Deleted;
  if (look.stop) return look.stop;
  if (look.done() || look.after.end != t.memoSize) return {};
  uint8_t head[fpt::kHeaderSize], now[fpt::kHeaderSize];
  fpt::encodeHeader(static_cast<uint32_t>(look.after.next), static_cast<uint16_t>(bs), head);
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
