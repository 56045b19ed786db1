// The one copier of memos that every compaction, the one pass, the checks and
// the dry run's plan go through, and the one look that finds a memo file
// compact already. A compaction in record order leaves the memos of the
// records it sees one after the other, so where it puts each memo depends only
// on the records it sees and its block size: a layout. The copier follows
// several layouts at once (the compactions of one pass), writes or looks at
// the memos of one of them, and rewrites the references in the records' copies
// to match.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/table/memo_file.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/stream_io.h"

namespace quern::table {

// Where one compaction puts the memos: its block size, the records it sees
// (after a pack only the live ones), its next free block, where its last memo
// ends (its file's size).
struct Layout {
  Layout(uint32_t bs, bool live) : blockSize(bs), liveOnly(live), next(fpt::firstBlock(bs)), end(next * bs) {}
  uint32_t blockSize;
  bool liveOnly;
  uint64_t next;
  uint64_t end;
};

// Why a copy or a look stopped before the last record.
struct CopyStop {
  enum class Kind {
    None,
    LeadsNowhere,  // a reference in a record that the layout written sees leads nowhere: `why`
    TooMany,       // new block numbers would not fit a layout or a reference
    Read,          // `status`
    Write,         // `status`
    InUse,         // another process opened the table
  };
  Kind kind = Kind::None;
  Nowhere why = Nowhere::PastTheEnd;
  Status status;
  explicit operator bool() const { return kind != Kind::None; }
  static CopyStop of(Kind kind, Status s = Status::ok()) { return {kind, Nowhere::PastTheEnd, std::move(s)}; }
};

class MemoCopier {
 public:
  enum class Use {
    Copy,   // the memos of the layout written go to the sink
    Look,   // against the memo file there is: whether they would stay where they are
    Count,  // only the layouts are counted; only the memos' headers are read
  };
  // `layouts[out]` is the compaction whose memo file stays. Layouts that see
  // every record are given up, not stopped at, when a deleted record leads
  // nowhere while the layout written sees the live records only.
  MemoCopier(OpenTable& t, std::vector<Layout>& layouts, size_t out, Reader& memos, Use use, Writer* memoOut = nullptr);

  // One record, and `copy` its copy in the new table (null: it has none; a
  // look compares the references in `rec` itself). False when the copy or
  // look stops there: stop() says why. (A stop is built only when there is
  // one: an answer by value would cost every record.)
  bool record(const uint8_t* rec, uint8_t* copy);
  const CopyStop& stop() const { return stop_; }

  // Whether a layout that sees every record was given up, and why.
  bool deletedLeadsNowhere() const { return deletedLeadsNowhere_; }
  Nowhere nowhere() const { return nowhere_; }
  // Look: a memo would move, the bytes between two memos are not zeros, or a
  // reference would be written otherwise.
  bool differs() const { return differs_; }

 private:
  struct MemoField {
    uint32_t offset, length;
    uint64_t largest;  // block number that the reference can hold
  };
  bool put(uint64_t at, uint64_t offset, uint64_t size);
  bool stopped(CopyStop stop);  // keeps it; false

  OpenTable& t_;
  std::vector<Layout>& layouts_;
  size_t out_;
  bool seesDeleted_;  // some layout sees the deleted records
  const fpt::MemoBounds bounds_;  // of the old memo file
  uint32_t oldBs_;
  Reader& memos_;
  Use use_;
  Writer* memoOut_;
  std::vector<MemoField> fields_;
  bool differs_ = false;
  bool deletedLeadsNowhere_ = false;
  Nowhere nowhere_ = Nowhere::PastTheEnd;  // the first such reference's, in record order
  CopyStop stop_;
};

// After each chunk of records of a copy: another process's open stops the
// walk, then the progress hears how far it went.
bool chunkDone(OpenTable& t, const Fraction& fraction, uint64_t done, CopyStop* stop);

// What a look at the files finds before anything is written.
enum class Found {
  Deleted,  // a record marked as deleted, with `packing`: the pack has work
  Differs,  // a compaction would change the memo file or a reference
  Same,     // every compaction would leave the files as they are (and nothing is deleted, with `packing`)
};

// The compactions of `layouts` made against the files there are instead of
// new ones, stopping at the first difference (with `packing`, at the first
// deleted record too), through the windows a copy then goes on with. Only a
// memo file at every layout's block size can be the same. Stops as the copy
// would on the way (references that lead nowhere or do not fit, a read error).
// A large table is looked at in parts of about `partRecords` records (0: of
// kLookPartBytes) on threads of their own, with the answer of one look in
// record order.
inline constexpr uint64_t kLookPartBytes = uint64_t{16} << 20;
inline constexpr uint64_t kLookParts = 4;
inline constexpr size_t kLookWindow = size_t{256} << 10;  // each part's reading windows
CopyStop lookBeforeWriting(OpenTable& t, std::vector<Layout> layouts, size_t out, Reader& records, Reader& memos,
                           bool packing, Found* found, uint64_t partRecords = 0);

}  // namespace quern::table
