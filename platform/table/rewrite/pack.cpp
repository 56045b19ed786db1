/*
 * Removes the deleted records of a table, and holds the failures and notes that tell of another
 * process getting in the way. A pack first searches for the first deleted record; if there is
 * none, only the date and the end byte are written in place. Otherwise the live records go to a
 * new file, which replaces the old table once it is complete and synced. Another process's request
 * for the table is asked about after each chunk and again before the files are touched, since up
 * to then the rewrite can simply be given up.
 */
#include <algorithm>

#include "platform/core/date.h"
#include "platform/table/format.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/record_walk.h"
#include "platform/table/rewrite/stream_io.h"

namespace quern::table {

void stampDate(uint8_t* header) {
  int year = 0, month = 0, day = 0;
  splitDate(today(), &year, &month, &day);
  // The year is kept in one byte as an offset from 1900: 2024 is stored as 124.
  header[dbf::kOffYear] = static_cast<uint8_t>(year - 1900);
  header[dbf::kOffYear + 1] = static_cast<uint8_t>(month);
  header[dbf::kOffYear + 2] = static_cast<uint8_t>(day);
}

namespace {
using Kind = Failure::Kind;
}  // namespace

Failure packInPlace(OpenTable& t) {
  // The date goes into a copy; the open table's own header and size change only after the sync has
  // succeeded.
  std::vector<uint8_t> header = t.headerBytes;
  stampDate(header.data());
  const uint64_t end = t.header.dataEnd();
  const uint8_t eofByte = dbf::kEndOfFile;
  if (Status s = t.dbf->write(dbf::kOffYear, header.data() + dbf::kOffYear, 3); !s) return Failure::of(Kind::Write, s);
  if (Status s = t.dbf->write(end, &eofByte, 1); !s) return Failure::of(Kind::Write, s);
  // The end byte sits right behind the last record. With data ending at 1000 the file must be 1001
  // bytes long, and anything longer is cut.
  if (t.tableSize > end + 1)
    if (Status s = t.dbf->truncate(end + 1); !s) return Failure::of(Kind::Write, s);
  if (Status s = t.dbf->sync(); !s) return Failure::of(Kind::Write, s);
  t.headerBytes = header;
  t.tableSize = end + 1;
  return {};
}

Failure inUse(const OpenTable& t) {
  Failure f;
  f.kind = Kind::InUse;
  f.file = t.tablePath;
  f.status = Status::busy(t.tablePath);
  return f;
}

Failure savedOver(const OpenTable& t, const Status& saved) {
  // Built on inUse() so that callers treat it as any other in-use failure; only the description
  // differs.
  Failure f = inUse(t);
  f.description = t.shown(saved.file()) +
                  ": another program saved this file while the table was rewritten; its save was kept and the "
                  "rewrite abandoned; passed over";
  return f;
}

std::string inUseNote(const OpenTable& t) {
  return t.shown(t.tablePath) +
         ": another program opened the table; its rewrite was abandoned, the files are as they were; passed over";
}

void noteOpenDuringSwitch(OpenTable& t) {
  if (!t.othersAsked()) return;
  t.notes.push_back(t.shown(t.tablePath) +
                    ": another program opened the table while its files were being switched; it got the old files");
}

Failure packTable(OpenTable& t, const Fraction& fraction) {
  RewriteHold hold(t);
  if (!hold.held()) return inUse(t);
  const uint32_t rl = t.header.recordLength;
  const uint64_t hl = t.header.headerLength;
  const uint64_t count = t.header.count;
  Reader in(*t.dbf, t.tableSize);
  auto report = [&](uint64_t done) {
    // An empty table reports nothing, which avoids a division by zero.
    if (fraction && count > 0) fraction(static_cast<double>(done) / static_cast<double>(count));
  };
  bool asked = false;  // another process asked for the table on the way

  // Until the first deleted record nothing needs to move.
  uint64_t first = count;
  Status read = walkRecords(in, t.header, 0, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    // The index is relative to the chunk: a chunk starting at 400 with its record 7 deleted gives
    // first = 407.
    if (const uint64_t j = firstDeletedIn(p, n, rl); j < n) first = i + j;
    if ((asked = t.othersAsked())) return false;
    // The search is the first half of the progress. With first = 407 and a chunk ending at 600,
    // 203 is reported.
    report(std::min(i + n, first) / 2);
    return first == count;
  });
  if (!read) return Failure::of(Kind::Read, read);
  if (asked) return inUse(t);
  if (first == count) {
    if (t.othersAsked()) return inUse(t);
    Failure f = packInPlace(t);
    report(count);
    return f;
  }
  std::vector<uint8_t> header = t.headerBytes;
  stampDate(header.data());

  const std::string newPath = t.names.path(t.names.newTable());
  std::unique_ptr<File> created;
  // Locked before it takes the table's name, so no other open slips in between.
  if (Status s = createScratch(*t.names.folder, t.names.newTable(), &created); !s) return Failure::of(Kind::Create, s);
  ScratchFile out(t.names.folder, t.names.newTable(), std::move(created));
  t.prepareNewFile(out.file(), t.tablePath);

  Writer w(out.file(), 0, bufferFor(t.tableSize));
  // This header still carries the old record count; it is written again once the live records are
  // known.
  if (Status s = w.append(header.data(), header.size()); !s) return Failure::of(Kind::Write, s);
  // Everything before the first deleted record is live and is copied without looking at it again.
  // One status covers both sides, so the file it names decides between a read and a write failure.
  if (Status s = in.copyTo(hl, first * rl, w); !s)
    return Failure::of(s.file() == newPath ? Kind::Write : Kind::Read, s);
  uint64_t live = first;
  Status written = Status::ok();
  read = walkRecords(in, t.header, first, [&](const uint8_t* p, uint64_t i, uint64_t n) {
    // Runs of live records go out in one piece.
    uint64_t runStart = 0;
    // j runs one past the chunk so that a run reaching its end is written too. With n = 5 and
    // record 2 deleted, the runs are 0..1 and 3..4, and live grows by 4.
    for (uint64_t j = 0; j <= n; ++j) {
      if (j < n && p[j * rl] != dbf::kDeleted) continue;
      if (j > runStart) {
        if (!(written = w.append(p + runStart * rl, static_cast<size_t>((j - runStart) * rl)))) return false;
        live += j - runStart;
      }
      runStart = j + 1;
    }
    if ((asked = t.othersAsked())) return false;
    report(count / 2 + (i + n) / 2);
    return true;
  });
  if (!read) return Failure::of(Kind::Read, read);
  if (!written) return Failure::of(Kind::Write, written);
  if (asked) return inUse(t);
  const uint8_t eofByte = dbf::kEndOfFile;
  if (Status s = w.append(&eofByte, 1); !s) return Failure::of(Kind::Write, s);
  if (Status s = w.flush(); !s) return Failure::of(Kind::Write, s);
  // The number of live records is final only here, so the header is written over the start of the
  // file after the flush, and synced before the file takes the table's name.
  endian::putLE32(header.data() + dbf::kOffCount, static_cast<uint32_t>(live));
  if (Status s = out.file().write(0, header.data(), dbf::kHeaderSize); !s) return Failure::of(Kind::Write, s);
  if (Status s = out.file().sync(); !s) return Failure::of(Kind::Write, s);
  // Header, live records and the end byte: 328 + 4 * 50 + 1 = 529 for four records of 50 bytes
  // behind a header of 328.
  const uint64_t newSize = hl + live * rl + 1;

  if (Status s =
          replaceFile(t.env, t.names, t.names.newTable(), t.names.table, t.dbf->id(), [&t] { return t.othersAsked(); });
      !s) {
    if (s.code() == Status::Code::Busy) return inUse(t);
    if (savedMeanwhile(s)) return savedOver(t, s);
    // A rename that did not happen leaves the old table; one that did stands.
    DirEntry e;
    if (t.names.folder->stat(t.names.newTable(), &e).isOk()) return Failure::of(Kind::Write, s);
    // The new file's name is gone, so the rename took place: the open table must go on with the
    // new file even though the failure is still reported.
    t.adopt(out.keep(), header, newSize);
    return Failure::of(Kind::Write, s);
  }
  noteOpenDuringSwitch(t);
  t.adopt(out.keep(), header, newSize);
  report(count);
  return {};
}

}  // namespace quern::table
