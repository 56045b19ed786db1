#include "platform/table/open_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/cp866.h"
#include "platform/table/field_value.h"
#include "platform/table/format.h"
#include "platform/table/rewrite/stream_io.h"

namespace quern::table {
namespace {

constexpr int kOpenAttempts = 16;  // a name that keeps moving while we lock it

// Opens a file of the table's folder and, for exclusive use, locks it,
// checking that the lock is on the file that the name still names.
Status openLocked(Folder& dir, const std::string& name, bool write, bool lock, std::unique_ptr<File>* f) {
  OpenMode mode;
  mode.write = write;
  for (int i = 0; i < kOpenAttempts; ++i) {
    if (Status s = dir.open(name, mode, f); !s) return s;
    if (!lock) return Status::ok();
    Status s = lockAsNamed(dir, **f, name);
    if (s.code() != Status::Code::Invalid) return s;
    f->reset();
  }
  return Status::busy(dir.path(name));
}

// The table's folder, opened once: the table, its memo file and every
// working file and rename of a rewrite are reached through it.
Status openTableFolder(Env& env, const std::string& tablePath, std::shared_ptr<Folder>* dir) {
  std::unique_ptr<Folder> opened;
  Status s = env.openFolder(parentDir(tablePath), &opened);
  // A folder that is not there is said as the table that is not.
  if (s.code() == Status::Code::NotFound) return Status::notFound(tablePath, s.osError());
  if (!s) return s;
  *dir = std::move(opened);
  return Status::ok();
}

}  // namespace

void OpenTable::noteNoLease(const Status& s) {
  if (leasesUnavailable_) return;
  leasesUnavailable_ = true;
  notes.push_back(shown(s.file()) + ": no lease can be had here (" + s.what() +
                  "); only the locks keep other programs out");
}

Status OpenTable::beginRewrite() {
  for (File* f : {dbf.get(), memo.get()}) {
    if (f == nullptr) continue;
    if (Status s = leaseForOpen(*f); !s) {
      releaseLeases();
      return s;
    }
  }
  // Between rewrites the files are locked, not leased: a program that takes
  // no locks may have opened, written and closed them since. The rewrite
  // would go by the headers read before; it does not go ahead.
  if (!unchangedSinceRead()) {
    releaseLeases();
    return Status::busy(tablePath);
  }
  return Status::ok();
}

bool OpenTable::unchangedSinceRead() {
  uint64_t size = 0;
  std::vector<uint8_t> head(headerBytes.size());
  size_t got = 0;
  if (!dbf->size(&size).isOk() || size != tableSize) return false;
  if (!dbf->read(0, head.data(), head.size(), &got).isOk() || got != head.size() || head != headerBytes) return false;
  if (!memo) return true;
  uint8_t next[4];
  if (!memo->size(&size).isOk() || size != memoSize) return false;
  return memo->read(fpt::kOffNextFree, next, sizeof next, &got).isOk() && got == sizeof next &&
         endian::getBE32(next) == memoHeader.nextFree;
}

bool OpenTable::othersAsked() { return dbf->leaseBroken() || (memo && memo->leaseBroken()); }

void OpenTable::releaseLeases() {
  if (dbf) dbf->releaseLease();
  if (memo) memo->releaseLease();
}

void OpenTable::prepareNewFile(File& f, const std::string& replaces) {
  DirEntry old;
  // Without the old file's access the new one keeps the default of a new file.
  if (names.folder->stat(baseName(replaces), &old).isOk()) f.setAccess(old.mode, old.owner, old.group).ignore();
  // The ACL after the mode: it sets the group bits (its mask) as they were.
  f.copyAttributesOf(replaces);
  // Nobody else knows the new file yet; without leases the locks stand alone (said already).
  f.takeLease().ignore();
}

Status OpenTable::leaseForOpen(File& f) {
  // A lease is granted only when no other process has the file open.
  const Status s = f.takeLease();
  if (s.code() == Status::Code::Busy) return s;
  if (!s) noteNoLease(s);
  return Status::ok();
}

Failure validateTable(File& dbf, const std::string& path, uint64_t* size, dbf::Header* header,
                      std::vector<uint8_t>* headerBytes) {
  if (Status s = dbf.size(size); !s) return Failure::of(Failure::Kind::Read, s);
  std::vector<uint8_t> probe(static_cast<size_t>(std::min<uint64_t>(*size, dbf::kHeaderProbe)));
  size_t got = 0;
  if (Status s = dbf.read(0, probe.data(), probe.size(), &got); !s) return Failure::of(Failure::Kind::Read, s);
  if (dbf::Damage d = dbf::parseHeader(probe.data(), got, *size, header); d != dbf::Damage::None)
    return Failure::damaged(path, dbf::damageDescription(d));
  int endByte = -1;
  if (header->dataEnd() < *size) {
    uint8_t b = 0;
    if (Status s = dbf.read(header->dataEnd(), &b, 1, &got); !s) return Failure::of(Failure::Kind::Read, s);
    if (got == 1) endByte = b;
  }
  if (dbf::Damage d = dbf::checkExtent(*header, *size, endByte); d != dbf::Damage::None)
    return Failure::damaged(path, dbf::damageDescription(d));
  headerBytes->assign(probe.begin(), probe.begin() + header->headerLength);

  if (dbf::dbtVersion(header->version) && header->hasMemoFields()) {
    // Their memos are in a DBT file, which is not handled: refused before
    // anything is written, and an FPT of the same name is never opened for them.
    const size_t dot = path.rfind('.');
    const std::string dbt = (dot == std::string::npos || dot < path.rfind('/') ? path : path.substr(0, dot)) + ".DBT";
    return Failure::damaged(dbt,
                            cp("Мемо-файл DBT: этот вид мемо-файлов не поддерживается; таблица оставлена как была"));
  }
  return {};
}

Failure validateMemo(File& memo, const std::string& path, uint64_t* size, fpt::Header* header,
                     uint8_t (&head)[fpt::kHeaderSize]) {
  if (Status s = memo.size(size); !s) return Failure::of(Failure::Kind::Read, s);
  size_t got = 0;
  if (Status s = memo.read(0, head, sizeof head, &got); !s) return Failure::of(Failure::Kind::Read, s);
  switch (fpt::parseHeader(head, got, *size, header)) {
    case fpt::Damage::None: break;
    case fpt::Damage::TooShort: return Failure::damaged(path, cp("Мемо-файл повреждён: файл короче заголовка"));
    case fpt::Damage::BlockSize: return Failure::damaged(path, cp("Мемо-файл повреждён: размер блока 0"));
  }
  return {};
}

std::string OpenTable::shown(const std::string& path) const {
  if (shownTable.empty()) return path;  // opened without names to show: the host's
  if (path == tablePath || path.empty()) return toUtf8(shownTable);
  if (path == memoPath) return toUtf8(shownMemo);
  const size_t cut = shownTable.find_last_of("\\/:");
  return toUtf8((cut == std::string::npos ? "" : shownTable.substr(0, cut + 1)) + hostNameToCp866(baseName(path)));
}

bool hasDeletedRecords(Env& env, const std::string& path) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  dbf::Header h;
  std::vector<uint8_t> headerBytes;
  if (path.empty() || !env.open(path, {}, &f).isOk() || validateTable(*f, path, &size, &h, &headerBytes)) return false;
  Reader records(*f, size);
  const uint64_t chunk = std::max<uint64_t>(1, records.capacity() / h.recordLength);
  for (uint64_t i = 0; i < h.count; i += chunk) {
    const uint64_t n = std::min<uint64_t>(chunk, h.count - i);
    const uint8_t* p = nullptr;
    if (!records.view(h.headerLength + i * h.recordLength, static_cast<size_t>(n * h.recordLength), &p).isOk())
      return false;
    for (uint64_t j = 0; j < n; ++j)
      if (p[j * h.recordLength] == dbf::kDeleted) return true;
  }
  return false;
}

Failure OpenTable::open(Env& env, const OpenParams& p, std::unique_ptr<OpenTable>* out) {
  std::unique_ptr<OpenTable> t;
  Failure f = openLeased(env, p, &t);
  // The leases taken for the checks are given up: between rewrites the table
  // stays open to this process's own readers. A program that asked for the
  // files meanwhile may have been writing them: in use, not damaged.
  if (t->dbf && t->othersAsked()) f = Failure::of(Failure::Kind::OpenTable, Status::busy(p.tablePath));
  t->releaseLeases();
  if (f) return f;
  *out = std::move(t);
  return {};
}

Failure OpenTable::openLeased(Env& env, const OpenParams& p, std::unique_ptr<OpenTable>* out) {
  *out = std::make_unique<OpenTable>(env);
  OpenTable* t = out->get();
  t->tablePath = p.tablePath;
  t->shownTable = p.shownTable;
  t->shownMemo = p.shownMemo;
  t->names = {parentDir(p.tablePath), baseName(p.tablePath)};
  if (Status s = openTableFolder(env, p.tablePath, &t->names.folder); !s)
    return Failure::of(Failure::Kind::OpenTable, s);
  Folder& dir = *t->names.folder;
  t->exclusive = p.exclusive;
  t->readOnly = p.readOnly;

  // The table's lock first; then the folder is made whole under it. A
  // recovery that renamed files means the handle may hold an old file: again.
  for (int attempt = 0;; ++attempt) {
    if (Status s = openLocked(dir, t->names.table, !p.readOnly, p.exclusive, &t->dbf); !s)
      return Failure::of(Failure::Kind::OpenTable, s);
    // Exclusive use means no other open at all, as on DOS: another program
    // that keeps the table open, with or without locks, makes it in use.
    const bool leased = p.exclusive && !p.readOnly;
    if (leased) {
      if (Status s = t->leaseForOpen(*t->dbf); !s) return Failure::of(Failure::Kind::OpenTable, s);
      // Recovery reads the files through handles of its own (a checksum),
      // which would break this lease: it is taken again after recovery.
      t->dbf->releaseLease();
    }
    std::unique_ptr<File> hold;
    if (!p.exclusive) {
      // A shared open still needs the lock for a moment to recover safely;
      // a table held exclusively elsewhere is in use.
      if (Status s = openLocked(dir, t->names.table, false, true, &hold); !s)
        return Failure::of(Failure::Kind::OpenTable, s);
    }
    bool changed = false;
    if (Status s = recover(env, t->names, &changed); !s) {
      // Another program changed the files after a crash: said, and the table not opened.
      if (s.code() == Status::Code::Corruption) return Failure::damaged(p.tablePath, cp(s.what()));
      return Failure::of(Failure::Kind::Write, s);
    }
    if (!changed) {
      if (leased)
        if (Status s = t->leaseForOpen(*t->dbf); !s) return Failure::of(Failure::Kind::OpenTable, s);
      break;
    }
    t->dbf.reset();
    if (attempt >= kOpenAttempts) return Failure::of(Failure::Kind::OpenTable, Status::busy(p.tablePath));
  }

  // Validation: nothing is trusted before it has passed.
  if (Failure f = validateTable(*t->dbf, p.tablePath, &t->tableSize, &t->header, &t->headerBytes)) return f;
  if (t->header.hasMemoFields()) {
    t->memoPath = p.memoPath();
    // The working files and renames of a rewrite stay in the table's folder.
    if (parentDir(t->memoPath) != t->names.dir && env.realPath(parentDir(t->memoPath)) != env.realPath(t->names.dir))
      return Failure::damaged(t->memoPath, cp("Мемо-файл в другой папке, чем таблица; таблица оставлена как была"));
    // Links followed, the pair must still be one: a table and a memo file of
    // other names would have the rewrite and recovery work on a stranger's file.
    if (!t->names.pairsWith(baseName(t->memoPath)))
      return Failure::damaged(
          t->memoPath,
          cp("Мемо-файл называется не как таблица (ссылки ведут к файлам разных имён); таблица оставлена как была"));
    // Named through the folder from here on, as every file of the rewrite is.
    t->memoPath = dir.path(baseName(t->memoPath));
    if (Status s = openLocked(dir, baseName(t->memoPath), !p.readOnly, p.exclusive, &t->memo); !s)
      return Failure::of(Failure::Kind::OpenMemo, s);
    if (p.exclusive && !p.readOnly)
      if (Status s = t->leaseForOpen(*t->memo); !s) return Failure::of(Failure::Kind::OpenMemo, s);
    uint8_t head[fpt::kHeaderSize] = {};
    if (Failure f = validateMemo(*t->memo, t->memoPath, &t->memoSize, &t->memoHeader, head)) return f;
    // The signature goes into the memo file that stays when the table is
    // closed: one that a rewrite replaces is followed by a new file carrying
    // it, and is not written and flushed for nothing before it goes.
    t->signatureDue = !t->memoHeader.signature && p.exclusive && !p.readOnly && !p.planOnly;
  }
  t->goTop(false);
  return {};
}

void OpenTable::adopt(std::unique_ptr<File> newDbf, const std::vector<uint8_t>& newHeaderBytes, uint64_t newTableSize) {
  // The replaced file is no longer named: freeing its blocks may go on beside the next work.
  if (dbf) env.closeLater(std::move(dbf));
  dbf = std::move(newDbf);
  headerBytes = newHeaderBytes;
  header.count = endian::getLE32(headerBytes.data() + dbf::kOffCount);
  tableSize = newTableSize;
  loaded_ = 0;
}

void OpenTable::writeDueSignature() {
  if (!std::exchange(signatureDue, false) || !memo || !exclusive || passedOver) return;
  // Only while no other program has the file open (without leases here, the
  // locks held since the open decide) and it is as it was read; otherwise it
  // stays as it is, as a table passed over does, and a later open writes it.
  const Status lease = memo->takeLease();
  if (lease.code() == Status::Code::Busy) return;
  uint8_t head[fpt::kHeaderSize];
  size_t got = 0;
  uint64_t size = 0;
  if (memo->size(&size).isOk() && size == memoSize && memo->read(0, head, sizeof head, &got).isOk() &&
      got == sizeof head && endian::getBE32(head + fpt::kOffNextFree) == memoHeader.nextFree) {
    fpt::applySignature(head);
    // Durable before the table is given up, as every file a rewrite leaves.
    if (memo->write(0, head, sizeof head).isOk() && memo->sync().isOk()) memoHeader.signature = true;
  }
  if (lease) memo->releaseLease();
}

void OpenTable::adoptMemo(std::unique_ptr<File> newMemo, const fpt::Header& h, uint64_t newSize) {
  signatureDue = false;  // the new file carries it
  if (memo) env.closeLater(std::move(memo));
  memo = std::move(newMemo);
  memoHeader = h;
  memoSize = newSize;
}

const uint8_t* OpenTable::record() {
  if (eof()) return nullptr;
  if (loaded_ != recno_) {
    rec_.resize(header.recordLength);
    size_t got = 0;
    const uint64_t at = header.headerLength + (recno_ - 1) * header.recordLength;
    if (!dbf->read(at, rec_.data(), rec_.size(), &got).isOk() || got != rec_.size()) {
      loaded_ = 0;
      return nullptr;
    }
    loaded_ = recno_;
  }
  return rec_.data();
}

bool OpenTable::deleted() {
  const uint8_t* r = record();
  return r != nullptr && r[0] == dbf::kDeleted;
}

void OpenTable::goTop(bool hideDeleted) {
  hideDeleted = hideDeleted || planned.packed;
  recno_ = 1;
  while (hideDeleted && !eof() && deleted()) ++recno_;
}

void OpenTable::skip(long count, bool hideDeleted) {
  hideDeleted = hideDeleted || planned.packed;
  for (; count > 0 && !eof(); --count) {
    ++recno_;
    while (hideDeleted && !eof() && deleted()) ++recno_;
  }
  for (; count < 0; ++count) {
    uint64_t r = recno_;
    do {
      if (r <= 1) {
        goTop(hideDeleted);  // before the first record: stay on it
        return;
      }
      recno_ = --r;
    } while (hideDeleted && deleted());
  }
}

Value OpenTable::memoValue(const dbf::Field& f, const uint8_t* rec) {
  const fpt::Ref ref = fpt::decodeRef(rec + f.offset, f.length);
  if (!memo || ref.kind != fpt::Ref::Kind::Block) return Value(std::string());
  uint8_t head[fpt::kMemoHeaderSize];
  size_t got = 0;
  uint64_t offset = 0, size = 0;
  if (!fpt::blockInFile(ref.block, memoHeader.blockSize, memoSize)) return Value(std::string());
  if (!memo->read(ref.block * memoHeader.blockSize, head, sizeof head, &got).isOk() || got != sizeof head)
    return Value(std::string());
  if (!fpt::memoExtent(ref.block, memoHeader.blockSize, memoSize, head, &offset, &size)) return Value(std::string());
  std::string data(static_cast<size_t>(size - fpt::kMemoHeaderSize), '\0');
  if (!memo->read(offset + fpt::kMemoHeaderSize, data.data(), data.size(), &got).isOk()) return Value(std::string());
  data.resize(got);
  return Value(std::move(data));
}

Value OpenTable::fieldValue(std::string_view name) {
  const dbf::Field* f = header.find(name);
  if (f == nullptr) return {};
  const uint8_t* rec = record();
  if (rec == nullptr) return {};
  if (dbf::memoType(f->type)) return memoValue(*f, rec);
  return decodeField(*f, rec + f->offset);
}

}  // namespace quern::table
