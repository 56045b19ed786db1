// A table opened to be read, and only read: shared, read-only, without a lock
// or a lease, so no other program waits for it or is kept out by it. Opening
// checks the files exactly as the work areas do (validateTable, validateMemo)
// and makes sure the table and its memo file are one pair (not one from
// before a replacement and one from after). Records are read one at a time
// into one buffer by their number, so memory stays bounded whatever the
// table's size. A table that another program shortens or replaces while it is
// open is read as far as its bytes go: a record or memo past the end is not
// there, never bytes from beyond it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/host/env.h"
#include "platform/table/dbf_header.h"
#include "platform/table/failure.h"

namespace quern::table {

// What the headers say, found without reading any record.
struct TableFacts {
  uint8_t version = 0;
  uint8_t codePage = 0;  // the code page mark of the table's texts
  uint8_t flags = 0;
  uint32_t count = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  // The last update; 0 when the bytes name no day. A year byte below 80 is
  // taken as a year after 2000 (writers that store the year modulo 100).
  int updateYear = 0, updateMonth = 0, updateDay = 0;
  uint64_t tableSize = 0;
  bool hasMemo = false;  // the table has memo fields and so a memo file
  uint64_t memoSize = 0;
  uint32_t blockSize = 0;
  uint32_t nextFree = 0;
};

// Where a memo field of the loaded record leads.
struct MemoRef {
  enum class State { None, Here, Nowhere };  // Nowhere: not a number, or outside the memo file
  State state = State::None;
  uint64_t block = 0;
  uint32_t type = 0;    // 0 picture or binary, 1 text, 2 object
  uint64_t length = 0;  // bytes of data, as the memo's header says
};

class TableReader {
 public:
  // Host paths; `memoPath` is asked for only when the table has memo fields.
  static Failure open(Env& env, const std::string& tablePath, const std::function<std::string()>& memoPath,
                      std::unique_ptr<TableReader>* out);
  // A DOS-style name, found as the work areas find it ("C:\BASE\ARTICLES").
  static Failure openNamed(Env& env, std::string_view dosName, std::unique_ptr<TableReader>* out);

  const TableFacts& facts() const { return facts_; }
  const std::vector<dbf::Field>& fields() const { return header_.fields; }
  uint32_t count() const { return header_.count; }
  const std::string& tablePath() const { return tablePath_; }
  const std::string& memoPath() const { return memoPath_; }

  // Reads record n (1..count). False when the file no longer holds it whole
  // or cannot be read; nothing is loaded then.
  bool load(uint64_t recno);
  uint64_t loaded() const { return loaded_; }  // 0 for none
  bool deleted() const;
  // The loaded record's bytes, the deletion flag first; empty when none is loaded.
  std::span<const uint8_t> raw() const;
  std::span<const uint8_t> fieldBytes(size_t field) const;

  // The value of a field of the loaded record as the work areas give it; NIL
  // for memo fields (see memo) and when no record is loaded.
  Value value(size_t field) const;
  // The time of a T field, milliseconds after midnight.
  uint32_t timeOfDayMs(size_t field) const;
  // Where a memo field of the loaded record leads (reads the memo's header).
  MemoRef memo(size_t field);
  // Up to `n` bytes of a memo's data from byte `from` of it; fewer when the
  // memo or the memo file ends first.
  Status memoData(const MemoRef& ref, uint64_t from, size_t n, std::string* out);

  // The records marked as deleted, counted by reading their flags in pieces
  // of at most 1 MiB; nothing when the records take more than `maxBytes`, or
  // cannot be read.
  std::optional<uint64_t> countDeleted(uint64_t maxBytes);

  // Whether the files on disk are no longer the ones read: another file at
  // the name, another size, another header (records appended, a pack).
  bool changedOnDisk();

  explicit TableReader(Env& env) : env_(env) {}

 private:
  Failure openOnce(const std::string& tablePath, const std::function<std::string()>& memoPath, bool* retry);
  Env& env_;
  std::string tablePath_;
  std::string memoPath_;
  std::unique_ptr<File> dbf_;
  std::unique_ptr<File> memo_;
  dbf::Header header_;
  std::vector<uint8_t> headerBytes_;
  TableFacts facts_;
  std::vector<uint8_t> record_;
  uint64_t loaded_ = 0;
};

}  // namespace quern::table
