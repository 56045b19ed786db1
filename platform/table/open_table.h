// One table open in a work area: its files, its validated headers, the
// record pointer. Opening validates everything before anything is trusted or
// written, and first makes the folder whole after an interrupted replacement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/host/env.h"
#include "platform/table/dbf_header.h"
#include "platform/table/failure.h"
#include "platform/table/format.h"
#include "platform/table/memo_file.h"
#include "platform/table/rewrite/replace.h"

namespace quern::table {

// The checks every open makes before anything of a file is trusted: the
// table's header and extent (damage refused, a DBT memo table refused), and
// the memo file's header. `headerBytes` gets the table's first headerLength
// bytes; `head` the memo file's first 512 (zeros past a short file).
Failure validateTable(File& dbf, const std::string& path, uint64_t* size, dbf::Header* header,
                      std::vector<uint8_t>* headerBytes);
Failure validateMemo(File& memo, const std::string& path, uint64_t* size, fpt::Header* header,
                     uint8_t (&head)[fpt::kHeaderSize]);

struct OpenParams {
  std::string tablePath;                  // host path of the DBF
  std::function<std::string()> memoPath;  // host path of the FPT, asked only when needed
  bool exclusive = true;
  bool readOnly = false;
  bool planOnly = false;  // a dry run: nothing is written, not even the memo file's signature
  // The names the caller knows the files by (CP866, DOS style), for the lines said.
  std::string shownTable, shownMemo;
};

class OpenTable {
 public:
  static Failure open(Env& env, const OpenParams& params, std::unique_ptr<OpenTable>* out);

  Env& env;
  WorkNames names;
  std::string tablePath;
  std::string memoPath;  // empty when the table has no memo file
  std::unique_ptr<File> dbf;
  std::unique_ptr<File> memo;
  dbf::Header header;
  std::vector<uint8_t> headerBytes;  // the first headerLength bytes, copied by rewrites
  uint64_t tableSize = 0;
  fpt::Header memoHeader;
  uint64_t memoSize = 0;
  bool exclusive = true;
  bool readOnly = false;
  bool passedOver = false;    // a rewrite was abandoned for another program: the table is not rewritten again
  bool signatureDue = false;  // the memo file lacks the signature, which writeDueSignature() writes
  // Where the switch of the rewrite under way waits with others, when it may
  // (switch_batch.h); `switchWaits` while it is there, the leases kept.
  struct SwitchQueue* switchQueue = nullptr;
  bool switchWaits = false;
  // In a dry run, what the planned rewrites left of the table: its deleted
  // records gone (navigation passes over them), the memo file's block size.
  struct Planned {
    bool packed = false;
    uint32_t memoBlockSize = 0;  // 0: the file's own
  } planned;

  bool hasMemo() const { return memo != nullptr; }
  // A file of the table's folder as the lines said name it (UTF-8): the table
  // and its memo file as the caller named them, others in the same folder.
  std::string shown(const std::string& path) const;
  std::string shownTable, shownMemo;  // CP866

  // Exclusive use of the table's files for a rewrite: leases on the table and
  // its memo file, so that no other process has them open and an open by one
  // waits and is noticed. Busy when another process has one open. Without
  // leases here the locks alone stand, said once in `notes`.
  Status beginRewrite();
  // Another process asked to open the table or its memo file since.
  bool othersAsked();
  // Gives the leases up, on whichever files are the table's by then.
  void releaseLeases();
  // A new working file that will replace the file at `replaces` joins the
  // rewrite: it gets that file's permissions and owner before any data is
  // written, and its lease, so an open of it, once it carries the table's
  // name, waits for the end of the rewrite.
  void prepareNewFile(File& f, const std::string& replaces);

  // Lines for the error output that the caller says (UTF-8), each once.
  std::vector<std::string> notes;

  // Record pointer, in record-number order. With `hideDeleted` the records
  // marked as deleted are passed over.
  void goTop(bool hideDeleted);
  void skip(long count, bool hideDeleted);
  bool eof() const { return recno_ > header.count; }
  long recordNumber() const { return static_cast<long>(recno_); }
  bool deleted();
  // NIL when the field is unknown or the record cannot be read.
  Value fieldValue(std::string_view name);

  // After a rewrite: the new files take the place of the old handles.
  void adopt(std::unique_ptr<File> newDbf, const std::vector<uint8_t>& newHeaderBytes, uint64_t newTableSize);
  void adoptMemo(std::unique_ptr<File> newMemo, const fpt::Header& h, uint64_t newSize);
  // When the table is closed: the signature into the memo file an exclusive,
  // writable open found without it, unless a rewrite replaced the file.
  void writeDueSignature();

  explicit OpenTable(Env& e) : env(e) {}

 private:
  void noteNoLease(const Status& s);
  static Failure openLeased(Env& env, const OpenParams& params, std::unique_ptr<OpenTable>* out);
  Status leaseForOpen(File& f);
  bool unchangedSinceRead();
  bool leasesUnavailable_ = false;
  const uint8_t* record();  // the current record, nullptr at eof or on a read error
  Value memoValue(const dbf::Field& f, const uint8_t* rec);
  uint64_t recno_ = 1;
  std::vector<uint8_t> rec_;
  uint64_t loaded_ = 0;  // record number in rec_, 0 for none
};

// Whether the table file at `path` holds records marked as deleted, read
// without locks or recovery; false when it cannot be read as a table.
bool hasDeletedRecords(Env& env, const std::string& path);

}  // namespace quern::table
