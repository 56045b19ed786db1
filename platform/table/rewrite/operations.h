// The two rewrites of an open table: pack and memo compaction. Both write new
// files beside the old ones and switch over crash-safely (replace.h); on any
// failure the old files stay as they were and the new ones are removed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/table/open_table.h"

namespace quern::table {

// Fraction of the work done, 0..1.
using Fraction = std::function<void(double)>;

// A rewrite's exclusive use of the table's files, from before it reads them
// to after the new ones are in place (OpenTable::beginRewrite).
class RewriteHold {
 public:
  explicit RewriteHold(OpenTable& t) : t_(t), status_(t.beginRewrite()) {}
  // A switch that waits keeps the leases until it is made.
  ~RewriteHold() {
    if (!t_.switchWaits) t_.releaseLeases();
  }
  RewriteHold(const RewriteHold&) = delete;
  RewriteHold& operator=(const RewriteHold&) = delete;
  bool held() const { return status_.isOk(); }

 private:
  OpenTable& t_;
  Status status_;
};

// The failure of a rewrite abandoned because another process opened the table.
Failure inUse(const OpenTable& t);
// The failure of a switch abandoned because another program saved one of the
// table's files (`saved`, the answer that found it) over the one that was
// read: an in-use failure whose description is the line to say.
Failure savedOver(const OpenTable& t, const Status& saved);
// The line said when the table passes over for that reason.
std::string inUseNote(const OpenTable& t);
// After the switch: an open that arrived during the renames got the old
// files once they were given up; said in `t.notes`.
void noteOpenDuringSwitch(OpenTable& t);

// Removes the records marked as deleted, keeps the order of the others,
// stamps today's date and ends the records with the end-of-file byte.
Failure packTable(OpenTable& t, const Fraction& fraction);
// A pack that removes nothing: only the date and the end byte change, in place.
Failure packInPlace(OpenTable& t);

struct MemoPackPlan {
  uint32_t blockSize = 0;               // 0: keep the memo file's block size
  std::function<void(long)> perRecord;  // called every `step` records with the record number
  long step = 1;
};

struct MemoPackOutcome {
  enum class Kind {
    Done,
    NotPossible,  // no memo file (quietly nothing), or a working file cannot be made (`note` says so)
    Kept,         // the memo file cannot be copied faithfully; `note` says why
    Failed,       // a read or write error: `failure`
  };
  Kind kind = Kind::Done;
  std::string note;  // one line for the error output, UTF-8
  Failure failure;
};

// Rewrites the memo file with the memos the records refer to, record by record
// and field by field, and the references to match.
MemoPackOutcome memoPackTable(OpenTable& t, const MemoPackPlan& plan, const Fraction& fraction);

// The outcome a compaction to `blockSize` would have over the files there are,
// for every record or for the live ones only, found by reading only: Kept when
// a reference leads nowhere or new block numbers would not fit, Failed on a read error.
// With `newSize`, also the size of the memo file the compaction would write.
// A check over every record that finds the copy possible also answers, in
// `afterPack`, for a pack and a compaction after it to the same block size.
struct AfterPack {
  uint32_t blockSize = 0;  // 0: nothing found
  uint64_t live = 0;       // the records the pack keeps
  uint64_t memoSize = 0;   // the size of the memo file the compaction after it writes
};
MemoPackOutcome checkMemoPack(OpenTable& t, uint32_t blockSize, bool liveOnly, uint64_t* newSize = nullptr,
                              const Fraction& fraction = {}, AfterPack* afterPack = nullptr);

// What a compaction to `blockSize` meets where its working file cannot be made
// (`refusal`, the creation's answer), found by reading only: Done when the
// memo file is compact already, otherwise NotPossible with its note.
MemoPackOutcome compactionWithoutWorkingFile(OpenTable& t, uint32_t blockSize, const Status& refusal);

// The start of a new memo file under the shared name: its header block with
// the work marker (the final header clears it), then zeros to the first block.
class Writer;
Status startSharedTemp(Writer& memoOut, uint32_t blockSize);

// Creates an empty working file of the folder, locked from its creation on.
Status createScratch(Folder& dir, const std::string& name, std::unique_ptr<File>* f);

// Puts the new table and memo file in the place of the old ones, both or
// neither across a crash, and makes the open table use them. Both are
// complete but for the memo file's header (written from `memoHeader` once
// the file is off the shared name); `memoNew` still carries the shared name.
// `tableRead` and `memoRead` read the old table and memo file and kept their
// checksums (Reader::keepChecksum): the record of the switch notes them, so
// that recovery after a crash sees an edit of either old file that kept its
// size and modification time.
class Reader;
Failure switchToNewFiles(OpenTable& t, ScratchFile& tableNew, const std::vector<uint8_t>& headerBytes,
                         uint64_t tableSize, ScratchFile& memoNew, const fpt::Header& memoHeader, uint64_t memoSize,
                         Reader& tableRead, Reader& memoRead);

// What a reference that leads nowhere is: not a number, a block inside the
// memo header, a block past the end, or a memo whose length runs past the end.
enum class Nowhere { NotANumber, InsideTheHeader, PastTheEnd, LengthPastTheEnd };
// Why `ref` leads nowhere (LengthPastTheEnd when its block is in the file).
Nowhere whyNowhere(const fpt::Ref& ref, uint32_t blockSize, uint64_t memoSize);
// The line for the error output when a compaction meets references that lead nowhere.
std::string leadsNowhereNote(const OpenTable& t, Nowhere why);

// Compactions around a pack, done in one pass: the compactions before the
// pack (their block sizes, 0 keeping the current one, as in MemoPackPlan),
// the pack, the compactions after it. The files come out byte for byte as
// the calls one by one would leave them.
struct FusedPlan {
  std::vector<uint32_t> before;
  std::vector<uint32_t> after;
};

struct FusedOutcome {
  enum class Kind {
    Done,      // both files replaced; `notes` holds a line per compaction that failed on the way
    OneByOne,  // one pass would not give the calls' result (a reference leading nowhere that
               // decides it, block numbers that do not fit, no working file): nothing changed
    Failed,    // a read or write error: `failure`; nothing changed
  };
  Kind kind = Kind::Done;
  std::vector<std::string> notes;
  Failure failure;
};

FusedOutcome fusedPackTable(OpenTable& t, const FusedPlan& plan, const Fraction& fraction);

// Today's date into header bytes 1..3 (year - 1900, month, day).
void stampDate(uint8_t* header);

}  // namespace quern::table
