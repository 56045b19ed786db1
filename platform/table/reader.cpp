/*
 * Opens a table and, if it has memo fields, its memo file, then serves records, memo data and
 * change checks from the two handles. Opening repeats until both handles belong to one generation
 * of the files, and then fixes the sizes and header facts that later calls calculate with. A
 * record has to be loaded before its fields can be asked for: loading fills one shared buffer, and
 * the accessors read from it. Memo data takes two steps, first resolving the field to a checked
 * place in the memo file, then reading ranges from that place.
 */
#include "platform/table/reader.h"

#include <algorithm>

#include "platform/core/cp866.h"
#include "platform/table/field_value.h"
#include "platform/table/format.h"
#include "platform/table/memo_file.h"
#include "platform/table/open_table.h"
#include "platform/table/rewrite/replace.h"
#include "platform/table/table_names.h"

namespace quern::table {
namespace {

constexpr int kOpenAttempts = 16;  // names that keep moving while we open them

// True when `path` names the file `f` has open (or the Env cannot tell).
bool stillNamed(Env& env, File& f, const std::string& path) {
  // A name that cannot be looked up counts as moved, so a file renamed away during a switch leads
  // to another attempt, while an id unknown on either side counts as a match.
  const FileId mine = f.id();
  DirEntry now;
  if (!env.stat(path, &now).isOk()) return false;
  return !mine.known() || !now.id.known() || mine == now.id;
}

// Accepts both ways of storing the year: 24 and 124 both give 2024, 79 gives 2079 and 80 gives
// 1980.
int fullYear(uint8_t byte) { return byte < 80 ? 2000 + byte : 1900 + byte; }

}  // namespace

Failure TableReader::openNamed(Env& env, std::string_view dosName, std::unique_ptr<TableReader>* out) {
  const TableNames names = namesFor(dosName);
  const std::string tablePath = hostTablePath(env, names);
  return open(
      env, tablePath, [&] { return hostMemoPath(env, names, tablePath); }, out);
}

Failure TableReader::open(Env& env, const std::string& tablePath, const std::function<std::string()>& memoPath,
                          std::unique_ptr<TableReader>* out) {
  // Each attempt starts with a new reader, so no handle, header or path of an abandoned attempt
  // reaches the caller.
  for (int attempt = 0;; ++attempt) {
    auto r = std::make_unique<TableReader>(env);
    bool retry = false;
    Failure f = r->openOnce(tablePath, memoPath, &retry);
    if (!f && !retry) {
      *out = std::move(r);
      return {};
    }
    if (f && !retry) return f;
    // The last attempt has index 15. It passes on the failure if there was one; names that merely
    // kept moving come without a failure and are reported as busy.
    if (attempt + 1 >= kOpenAttempts) return f ? f : Failure::of(Failure::Kind::OpenTable, Status::busy(tablePath));
  }
}

Failure TableReader::openOnce(const std::string& tablePath, const std::function<std::string()>& memoPath, bool* retry) {
  tablePath_ = tablePath;
  if (Status s = env_.open(tablePath, OpenMode{}, &dbf_); !s) return Failure::of(Failure::Kind::OpenTable, s);
  uint64_t tableSize = 0;
  if (Failure f = validateTable(*dbf_, tablePath, &tableSize, &header_, &headerBytes_)) return f;
  uint64_t memoSize = 0;
  fpt::Header memoHeader;
  // The memo fields are known only from the validated table header, so the table has to be opened
  // and checked first.
  if (header_.hasMemoFields()) {
    memoPath_ = memoPath();
    if (Status s = env_.open(memoPath_, OpenMode{}, &memo_); !s) return Failure::of(Failure::Kind::OpenMemo, s);
    uint8_t head[fpt::kHeaderSize] = {};
    if (Failure f = validateMemo(*memo_, memoPath_, &memoSize, &memoHeader, head)) return f;
  }
  // A replacement switches the table and its memo file by two renames while
  // its intent record stands. With no intent record now, and both names
  // still naming the files opened, the two are one pair.
  const WorkNames names{parentDir(tablePath), baseName(tablePath)};
  DirEntry intent;
  // Both checks have to come after both opens. Suppose the old table is opened, a whole
  // replacement runs, and then the new memo file is opened: no intent record is left to see, but
  // the table's name now leads to another file, and the attempt is repeated.
  if (env_.stat(names.path(names.intent()), &intent).isOk()) {
    *retry = true;
    return Failure::damaged(names.path(names.intent()),
                            cp("Замена файлов таблицы не закончена; её закончит следующее открытие для упаковки"));
  }
  if (!stillNamed(env_, *dbf_, tablePath) || (memo_ && !stillNamed(env_, *memo_, memoPath_))) {
    *retry = true;
    return {};
  }

  const uint8_t* h = headerBytes_.data();
  facts_.version = header_.version;
  facts_.codePage = h[dbf::kOffCodePage];
  facts_.flags = header_.flags;
  facts_.count = header_.count;
  facts_.headerLength = header_.headerLength;
  facts_.recordLength = header_.recordLength;
  const int month = h[dbf::kOffYear + 1], day = h[dbf::kOffYear + 2];
  // The three date fields are set together or all stay 0, so a caller never sees a year without
  // its month and day.
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
    facts_.updateYear = fullYear(h[dbf::kOffYear]);
    facts_.updateMonth = month;
    facts_.updateDay = day;
  }
  facts_.tableSize = tableSize;
  facts_.hasMemo = memo_ != nullptr;
  facts_.memoSize = memoSize;
  facts_.blockSize = memoHeader.blockSize;
  facts_.nextFree = memoHeader.nextFree;
  return {};
}

bool TableReader::load(uint64_t recno) {
  // Cleared before anything can fail, because the read overwrites the buffer: after a failed or
  // short read the accessors must not take its bytes for a record. With a header of 296 bytes and
  // records of 50, record 3 is read at 296 + 2 * 50 = 396.
  loaded_ = 0;
  if (recno < 1 || recno > header_.count) return false;
  record_.resize(header_.recordLength);
  size_t got = 0;
  const uint64_t at = header_.headerLength + (recno - 1) * uint64_t{header_.recordLength};
  if (!dbf_->read(at, record_.data(), record_.size(), &got).isOk() || got != record_.size()) return false;
  loaded_ = recno;
  return true;
}

bool TableReader::deleted() const { return loaded_ != 0 && record_[0] == dbf::kDeleted; }

std::span<const uint8_t> TableReader::raw() const {
  if (loaded_ == 0) return {};
  return {record_.data(), record_.size()};
}

// The span points into the record buffer, so the next load overwrites what it shows; copy the
// bytes to keep them longer.
std::span<const uint8_t> TableReader::fieldBytes(size_t field) const {
  if (loaded_ == 0 || field >= header_.fields.size()) return {};
  const dbf::Field& f = header_.fields[field];
  return {record_.data() + f.offset, f.length};
}

Value TableReader::value(size_t field) const {
  if (loaded_ == 0 || field >= header_.fields.size()) return {};
  const dbf::Field& f = header_.fields[field];
  if (dbf::memoType(f.type)) return {};
  return decodeField(f, record_.data() + f.offset);
}

uint32_t TableReader::timeOfDayMs(size_t field) const {
  if (loaded_ == 0 || field >= header_.fields.size()) return 0;
  const dbf::Field& f = header_.fields[field];
  return table::timeOfDayMs(f, record_.data() + f.offset);
}

MemoRef TableReader::memo(size_t field) {
  MemoRef m;
  if (loaded_ == 0 || field >= header_.fields.size() || !dbf::memoType(header_.fields[field].type) || !memo_) return m;
  const dbf::Field& f = header_.fields[field];
  const fpt::Ref ref = fpt::decodeRef(record_.data() + f.offset, f.length);
  if (ref.kind == fpt::Ref::Kind::None) return m;
  // Set before the checks, so that each early return below reports a reference that leads nowhere,
  // with its block number where one was decoded. Only a memo whose header could be read and whose
  // extent was accepted becomes Here.
  m.state = MemoRef::State::Nowhere;
  m.block = ref.block;
  if (ref.kind == fpt::Ref::Kind::Bad || !fpt::blockInFile(ref.block, facts_.blockSize, facts_.memoSize)) return m;
  uint8_t head[fpt::kMemoHeaderSize];
  size_t got = 0;
  if (!memo_->read(ref.block * facts_.blockSize, head, sizeof head, &got).isOk() || got != sizeof head) return m;
  uint64_t offset = 0, size = 0;
  if (!fpt::memoExtent(ref.block, facts_.blockSize, facts_.memoSize, head, &offset, &size)) return m;
  m.state = MemoRef::State::Here;
  m.type = endian::getBE32(head);
  // The extent counts the memo's own header, the length does not; memoData adds the header back
  // when it works out the position.
  m.length = size - fpt::kMemoHeaderSize;
  return m;
}

Status TableReader::memoData(const MemoRef& ref, uint64_t from, size_t n, std::string* out) {
  out->clear();
  if (ref.state != MemoRef::State::Here || !memo_ || from >= ref.length) return Status::ok();
  // Cutting the request to the memo's length bounds the buffer and keeps the read out of the
  // following blocks: with length 100, from 90 and n 50, 10 bytes are asked for. Starting at or
  // past the end is not an error and gives an empty result.
  const uint64_t want = std::min<uint64_t>(n, ref.length - from);
  out->resize(static_cast<size_t>(want));
  size_t got = 0;
  const uint64_t at = ref.block * facts_.blockSize + fpt::kMemoHeaderSize + from;
  Status s = memo_->read(at, out->data(), out->size(), &got);
  out->resize(s ? got : 0);
  return s;
}

std::optional<uint64_t> TableReader::countDeleted(uint64_t maxBytes) {
  const uint64_t rl = header_.recordLength;
  if (header_.count * rl > maxBytes) return std::nullopt;
  // Pieces hold whole records, so each flag lies at a multiple of the record length. Records of
  // 100 bytes go 10485 to a piece, 1048500 bytes. A failed or short read gives up the whole count,
  // since a partial one would look like a real answer.
  const uint64_t perPiece = std::max<uint64_t>(1, (uint64_t{1} << 20) / rl);
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(perPiece, header_.count) * rl));
  uint64_t deleted = 0;
  for (uint64_t first = 0; first < header_.count; first += perPiece) {
    const uint64_t n = std::min<uint64_t>(perPiece, header_.count - first);
    size_t got = 0;
    if (!dbf_->read(header_.headerLength + first * rl, piece.data(), static_cast<size_t>(n * rl), &got).isOk() ||
        got != n * rl)
      return std::nullopt;
    for (uint64_t i = 0; i < n; ++i) deleted += piece[static_cast<size_t>(i * rl)] == dbf::kDeleted;
  }
  return deleted;
}

// Whatever can no longer be looked up or read counts as changed. The size is compared before the
// header is read, and the header is compared byte for byte with the copy kept from opening.
bool TableReader::changedOnDisk() {
  uint64_t size = 0;
  if (!stillNamed(env_, *dbf_, tablePath_) || !dbf_->size(&size).isOk() || size != facts_.tableSize) return true;
  std::vector<uint8_t> head(headerBytes_.size());
  size_t got = 0;
  if (!dbf_->read(0, head.data(), head.size(), &got).isOk() || got != head.size() || head != headerBytes_) return true;
  if (!memo_) return false;
  uint8_t next[4];
  // The next free block is read afresh from the file and compared with the value kept at opening,
  // so a memo file whose size is the same still counts as changed when that pointer has moved.
  return !stillNamed(env_, *memo_, memoPath_) || !memo_->size(&size).isOk() || size != facts_.memoSize ||
         !memo_->read(fpt::kOffNextFree, next, sizeof next, &got).isOk() || got != sizeof next ||
         endian::getBE32(next) != facts_.nextFree;
}

}  // namespace quern::table
