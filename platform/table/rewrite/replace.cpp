#include "platform/table/rewrite/replace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/table/format.h"
#include "platform/table/rewrite/stream_io.h"

namespace quern::table {
namespace {

constexpr char kIntentMagic[8] = {'Q', 'R', 'N', 'I', 'N', 'T', '0', '3'};
// The record before the checksums of the replaced files: still read, so that
// a switch a crash left is finished by this version too.
constexpr char kIntentMagicWithoutSums[8] = {'Q', 'R', 'N', 'I', 'N', 'T', '0', '2'};
constexpr size_t kSumSize = 8;  // whether it was taken (uint32 LE 0 or 1), the CRC-32 (uint32 LE)
constexpr size_t kStampSize = 32;
constexpr size_t kIntentMax = 64 * 1024;  // a few names; anything larger is not ours

void putName(std::string& out, const std::string& name) {
  uint8_t len[2];
  endian::putLE16(len, static_cast<uint16_t>(name.size()));
  out.append(reinterpret_cast<const char*>(len), 2);
  out += name;
}

void putStamp(std::string& out, const FileStamp& st) {
  uint8_t b[kStampSize];
  endian::putLE64(b, st.id.device);
  endian::putLE64(b + 8, st.id.inode);
  endian::putLE64(b + 16, st.size);
  endian::putLE64(b + 24, static_cast<uint64_t>(st.modifiedNs));
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}

FileStamp getStamp(const uint8_t* p) {
  return {{endian::getLE64(p), endian::getLE64(p + 8)},
          endian::getLE64(p + 16),
          static_cast<int64_t>(endian::getLE64(p + 24))};
}

// The stamp of a name, or nothing when no regular file has it.
// Working names are never followed: a symbolic link there is no file of ours.
std::optional<FileStamp> stampAt(Folder& dir, const std::string& name) {
  DirEntry e;
  if (!dir.linkStat(name, &e).isOk() || !e.regular) return std::nullopt;
  return stampOf(e);
}

bool exists(Folder& dir, const std::string& name) {
  DirEntry e;
  return dir.linkStat(name, &e).isOk();
}

// Removes a file when it is there; true when something was removed.
bool removeIfThere(Folder& dir, const std::string& name) { return exists(dir, name) && dir.remove(name).isOk(); }

// Removes the working files of an operation that did not finish.
void discardWork(Folder& dir, const WorkNames& names) {
  removeIfThere(dir, names.newTable());
  removeIfThere(dir, names.newMemo());
}

Status readSmallFile(Folder& dir, const std::string& name, std::string* out) {
  std::unique_ptr<File> f;
  if (Status s = dir.open(name, {}, &f); !s) return s;
  uint64_t size = 0;
  if (Status s = f->size(&size); !s) return s;
  if (size > kIntentMax) size = kIntentMax + 1;  // decoding refuses it
  out->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (Status s = f->read(0, out->data(), out->size(), &got); !s) return s;
  out->resize(got);
  return Status::ok();
}

// The folder of `names`: the one its table's open opened, or one opened now.
Status folderOf(Env& env, const WorkNames& names, std::shared_ptr<Folder>* dir) {
  if (names.folder) {
    *dir = names.folder;
    return Status::ok();
  }
  std::unique_ptr<Folder> opened;
  if (Status s = env.openFolder(names.dir, &opened); !s) return s;
  *dir = std::move(opened);
  return Status::ok();
}

}  // namespace

std::string WorkNames::path(const std::string& name) const { return dir == "/" ? "/" + name : dir + "/" + name; }

bool WorkNames::pairsWith(const std::string& memoName) const {
  const size_t dot = table.rfind('.');
  const std::string memo = (dot == std::string::npos ? table : table.substr(0, dot)) + ".FPT";
  return memoName.size() == memo.size() && std::equal(memo.begin(), memo.end(), memoName.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

Status createWorkingFile(Folder& dir, const std::string& name, std::unique_ptr<File>* f) {
  DirEntry e;
  if (dir.linkStat(name, &e).isOk()) {
    if (!e.regular && !e.link) return Status::invalid(dir.path(name), "not a regular file");
    if (Status s = dir.remove(name); !s) return s;
  }
  OpenMode mode;
  mode.write = mode.create = mode.exclusive = mode.noFollow = true;
  return dir.open(name, mode, f);
}

std::string encodeIntent(const std::vector<Move>& moves) {
  std::string out(kIntentMagic, sizeof kIntentMagic);
  uint8_t count[4];
  endian::putLE32(count, static_cast<uint32_t>(moves.size()));
  out.append(reinterpret_cast<const char*>(count), 4);
  for (const auto& m : moves) {
    putName(out, m.from);
    putName(out, m.to);
    putStamp(out, m.installed);
    putStamp(out, m.replaced);
    uint8_t sum[kSumSize];
    endian::putLE32(sum, m.replacedSum ? 1 : 0);
    endian::putLE32(sum + 4, m.replacedSum.value_or(0));
    out.append(reinterpret_cast<const char*>(sum), sizeof sum);
  }
  uint8_t sum[4];
  endian::putLE32(sum, crc32(0, out.data(), out.size()));
  out.append(reinterpret_cast<const char*>(sum), 4);
  return out;
}

bool decodeIntent(const std::string& bytes, std::vector<Move>* moves) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (n < sizeof kIntentMagic + 8 || n > kIntentMax) return false;
  const bool withSums = std::memcmp(p, kIntentMagic, sizeof kIntentMagic) == 0;
  if (!withSums && std::memcmp(p, kIntentMagicWithoutSums, sizeof kIntentMagicWithoutSums) != 0) return false;
  if (crc32(0, p, n - 4) != endian::getLE32(p + n - 4)) return false;
  const size_t end = n - 4;
  size_t at = sizeof kIntentMagic;
  const uint32_t count = endian::getLE32(p + at);
  at += 4;
  std::vector<Move> out;
  auto takeName = [&](std::string* name) {
    if (end - at < 2) return false;
    const size_t len = endian::getLE16(p + at);
    at += 2;
    if (len == 0 || end - at < len) return false;
    name->assign(bytes, at, len);
    at += len;
    // Names only, never paths: a damaged record must not reach outside the folder.
    return name->find('/') == std::string::npos && *name != "." && *name != "..";
  };
  for (uint32_t i = 0; i < count; ++i) {
    Move m;
    if (!takeName(&m.from) || !takeName(&m.to) || end - at < 2 * kStampSize) return false;
    m.installed = getStamp(p + at);
    m.replaced = getStamp(p + at + kStampSize);
    at += 2 * kStampSize;
    if (withSums) {
      if (end - at < kSumSize) return false;
      if (endian::getLE32(p + at) == 1) m.replacedSum = endian::getLE32(p + at + 4);
      at += kSumSize;
    }
    out.push_back(std::move(m));
  }
  if (at != end) return false;
  *moves = std::move(out);
  return true;
}

bool savedMeanwhile(const Status& s) { return s.code() == Status::Code::Invalid && s.what() == kSavedMeanwhile; }

namespace {

// Whether the file at `name` is `read` (an unknown `read` is not checked).
bool isFile(Folder& dir, const std::string& name, const FileId& read) {
  if (!read.known()) return true;
  DirEntry e;
  return dir.linkStat(name, &e).isOk() && !e.link && e.id == read;
}

// One move onto its name: by exchange, with the check of what was swapped
// out, or (without exchange) by a rename after the check. `exchanged` tells
// which; on savedMeanwhile nothing of this move is left done.
Status moveInto(Folder& dir, const Move& m, bool* exchanged) {
  *exchanged = false;
  Status s = dir.exchange(m.from, m.to);
  if (s) {
    *exchanged = true;
    if (isFile(dir, m.from, m.read)) return Status::ok();
    // Another program's file took the name since it was read: it goes back.
    if (Status back = dir.exchange(m.from, m.to); !back) return back;
    *exchanged = false;
    return Status::invalid(dir.path(m.to), kSavedMeanwhile);
  }
  if (s.code() != Status::Code::Unsupported) return s;
  // The remaining window: a save between this check and the rename is replaced.
  if (!isFile(dir, m.to, m.read)) return Status::invalid(dir.path(m.to), kSavedMeanwhile);
  return dir.rename(m.from, m.to);
}

}  // namespace

Status replaceFile(Env& env, const WorkNames& names, const std::string& from, const std::string& to, const FileId& read,
                   const AbandonCheck& abandon) {
  if (abandon && abandon()) return Status::busy(names.path(to));
  std::shared_ptr<Folder> dir;
  if (Status s = folderOf(env, names, &dir); !s) return s;
  Move m{from, to, {}, {}, read};
  bool exchanged = false;
  if (Status s = moveInto(*dir, m, &exchanged); !s) return s;
  if (Status s = dir->sync(); !s) return s;
  // The old file now carries the working name; a crash before it goes leaves
  // it a leftover, which the next open deletes.
  if (exchanged) dir->remove(from).ignore();
  return Status::ok();
}

StagedCommit::StagedCommit(Env& env, const WorkNames& names, std::vector<Move> moves, AbandonCheck abandon)
    : env_(env), names_(names), moves_(std::move(moves)), abandon_(std::move(abandon)) {}

Status StagedCommit::writeIntent() {
  if (Status s = folderOf(env_, names_, &folder_); !s) return s;
  Folder& dir = *folder_;
  for (Move& m : moves_) {
    const auto installed = stampAt(dir, m.from);
    const auto replaced = stampAt(dir, m.to);
    if (!installed || !replaced) return Status::notFound(names_.path(installed ? m.to : m.from));
    // Another program's save since the files were read: nothing is replaced.
    if (!isFile(dir, m.to, m.read)) return Status::invalid(names_.path(m.to), kSavedMeanwhile);
    m.installed = *installed;
    m.replaced = *replaced;
  }
  if (Status s = createWorkingFile(dir, names_.intent(), &intent_); !s) return s;
  const std::string bytes = encodeIntent(moves_);
  if (Status s = intent_->write(0, bytes.data(), bytes.size()); !s) {
    withdrawIntent();  // a torn intent is discarded by the next open
    return s;
  }
  // On its way already when several intents are synced one after another.
  intent_->startWriteback(0, bytes.size());
  return Status::ok();
}

Status StagedCommit::syncIntent() {
  // The record stays open to its removal (removeIntent).
  Status s = intent_->sync();
  if (!s) withdrawIntent();  // a torn intent is discarded by the next open
  return s;
}

void StagedCommit::withdrawIntent() { removeIntent().ignore(); }

Status StagedCommit::removeIntent() {
  Status s = folder_->remove(names_.intent());
  // Removed while open, the record is freed by its last close, which waits
  // for the device where the file system tells it of freed blocks at once
  // (ext4 mounted with discard): that close is the background closer's.
  if (intent_) env_.closeLater(std::move(intent_));
  return s;
}

Status StagedCommit::rename() {
  Folder& dir = *folder_;
  // Until the first rename everything can still be rolled back: the last
  // moment to give the old files back untouched to a program that asked.
  if (abandon_ && abandon_()) {
    abandoned_ = true;
    // An intent that stays is withdrawn by the next open, which finds the new files gone.
    withdrawIntent();
    return Status::busy(names_.path(moves_.front().to));
  }
  exchanged_.assign(moves_.size(), false);
  bool allExchanged = true;  // so far: every move done can still be taken back
  for (size_t i = 0; i < moves_.size(); ++i) {
    bool swapped = false;
    Status s = moveInto(dir, moves_[i], &swapped);
    if (savedMeanwhile(s) && allExchanged) {
      // The moves before go back too: the other program's save and the old
      // files are as they were, and the new files still to discard.
      bool undone = true;
      for (size_t j = i; j-- > 0;)
        undone = dir.exchange(moves_[j].from, moves_[j].to).isOk() && undone;
      decided_ = !undone;         // a move that stays is set aside by the next open
      if (undone) withdrawIntent();  // what stays the next open withdraws
      return s;
    }
    if (!s) {
      if (i == 0) withdrawIntent();  // nothing moved; what stays the next open withdraws
      // After a move the replacement is decided: the next open completes it,
      // or sets the new files aside when a save took a name.
      decided_ = i > 0;
      return s;
    }
    exchanged_[i] = swapped;
    allExchanged = allExchanged && swapped;
  }
  decided_ = true;
  return Status::ok();
}

Status StagedCommit::clearUp() {
  // The old files carry the working names after an exchange; they go now.
  for (size_t i = 0; i < moves_.size(); ++i)
    if (exchanged_[i]) folder_->remove(moves_[i].from).ignore();  // a leftover goes at the next open
  return removeIntent();
}

Status commitMoves(Env& env, const WorkNames& names, const std::vector<Move>& moves, bool* decided,
                   const AbandonCheck& abandon) {
  *decided = false;
  StagedCommit commit(env, names, moves, abandon);
  if (Status s = commit.writeIntent(); !s) return s;
  if (Status s = commit.syncIntent(); !s) return s;
  Folder& dir = commit.folder();
  if (Status s = dir.sync(); !s) {
    commit.withdrawIntent();  // no rename has begun; the next open discards what is left
    return s;
  }
  Status s = commit.rename();
  *decided = commit.decided();
  if (commit.abandoned()) dir.sync().ignore();
  if (!s) return s;
  if (Status synced = dir.sync(); !synced) return synced;
  if (Status cleared = commit.clearUp(); !cleared) return cleared;
  return dir.sync();
}

namespace {

// Where one move of an intent stands now.
enum class MoveState {
  Pending,    // the new file waits beside the untouched old one
  Done,       // the new file is in place, untouched
  Exchanged,  // the new file is in place, the old one under the working name: done but for its removal
  Withdrawn,  // the new file is gone, the old one untouched: the move never began
  Changed,    // anything else: another program changed the files
};

// Whether the file at `path` is the replaced file of `m` as the intent left
// it: its stamp, and its checksum when one was taken (read whole: recovery
// is rare, and a stamp of whole seconds misses an edit in the same second).
bool asReplaced(Folder& dir, const std::string& name, const std::optional<FileStamp>& stamp, const Move& m) {
  if (!stamp || !(*stamp == m.replaced)) return false;
  if (!m.replacedSum) return true;
  std::unique_ptr<File> f;
  OpenMode mode;
  mode.noFollow = true;
  if (!dir.open(name, mode, &f).isOk()) return false;
  Reader all(*f, stamp->size);
  all.keepChecksum(nullptr, 0);
  uint32_t sum = 0;
  return all.wholeChecksum(&sum).isOk() && sum == *m.replacedSum;
}

MoveState stateOf(Folder& dir, const Move& m) {
  const auto from = stampAt(dir, m.from);
  const auto to = stampAt(dir, m.to);
  if (from && *from == m.installed && asReplaced(dir, m.to, to, m)) return MoveState::Pending;
  if (!from && to && *to == m.installed) return MoveState::Done;
  if (to && *to == m.installed && asReplaced(dir, m.from, from, m)) return MoveState::Exchanged;
  if (!from && asReplaced(dir, m.to, to, m)) return MoveState::Withdrawn;
  return MoveState::Changed;
}

// Only moves of the table's own working names onto its own files are obeyed:
// a record that names anything else is not ours.
bool ownMoves(const WorkNames& names, const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    const bool table = m.from == names.newTable() && m.to == names.table;
    const bool memoFile = m.from == names.newMemo() && names.pairsWith(m.to);
    if (!table && !memoFile) return false;
  }
  return !moves.empty();
}

constexpr int kSetAsideNames = 9;  // of each kind: the name, then -2 to -9

std::string setAsideCandidate(const std::string& base, int n) { return n == 1 ? base : base + "-" + std::to_string(n); }

// Renames `from` to the first free name of `base`, `base`-2, `base`-3...,
// never onto a name that is taken; the name taken, or "" when none could be.
std::string renameToFreeName(Folder& dir, const std::string& from, const std::string& base) {
  for (int n = 1; n <= kSetAsideNames; ++n) {
    const std::string name = setAsideCandidate(base, n);
    Status s = dir.renameNoReplace(from, name);
    if (s.code() == Status::Code::Unsupported) {
      // Without the flag: a name seen free just before the rename.
      DirEntry e;
      if (dir.linkStat(name, &e).isOk()) continue;
      s = dir.rename(from, name);
    }
    if (s) return name;
    if (s.code() != Status::Code::Busy) return "";
  }
  return "";
}

// The files set aside for a table after a crash that are there now.
std::vector<std::string> setAsideFiles(Folder& dir, const WorkNames& names) {
  std::vector<std::string> candidates;
  for (const std::string& base : {setAsideName(names, names.newTable()), setAsideName(names, names.newMemo())})
    for (int n = 1; n <= kSetAsideNames; ++n) candidates.push_back(setAsideCandidate(base, n));
  // Asked at every open, and almost never there: the folder answers them together.
  const std::vector<bool> there = dir.holds(candidates);
  std::vector<std::string> found;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (there[i]) found.push_back(candidates[i]);
  return found;
}

// After a crash another program changed the files: they stay as they are,
// the new files are set aside, and the intent goes. A file of another
// program that took a working name by an exchange goes back to its name first.
Status setAside(Folder& dir, const WorkNames& names, const std::vector<Move>& moves, const std::string& intent) {
  std::string kept, memos;
  bool tableSwitched = false;
  for (const Move& m : moves) {
    const auto from = stampAt(dir, m.from);
    const auto to = stampAt(dir, m.to);
    bool back = false;
    if (from && !(*from == m.installed) && !(*from == m.replaced) && to && *to == m.installed) {
      const Status s = dir.exchange(m.from, m.to);
      if (!s && s.code() != Status::Code::Unsupported) return s;
      back = s.isOk();
    }
    if (m.to == names.table) tableSwitched = !back && !(to && *to == m.replaced);
  }
  for (const Move& m : moves) {
    if (!exists(dir, m.from)) continue;
    const std::string aside = renameToFreeName(dir, m.from, setAsideName(names, m.from));
    if (aside.empty()) return Status::ioError(names.path(m.from), 0, "set aside");
    kept += (kept.empty() ? "" : ", ") + aside;
    if (m.from == names.newMemo() && tableSwitched) memos = aside;
  }
  if (Status s = dir.remove(intent); !s) return s;
  if (Status s = dir.sync(); !s) return s;
  return Status::corruption(names.path(names.table),
                            "после сбоя таблицу изменила другая программа; её файлы оставлены как есть" +
                                (kept.empty() ? std::string() : ", новые отложены: " + kept) +
                                (memos.empty() ? std::string() : "; мемо записей таблицы в " + memos));
}

}  // namespace

std::string setAsideName(const WorkNames& names, const std::string& workName) {
  return workName == names.newMemo() ? names.table + ".unused-new-memo" : names.table + ".unused-new-table";
}

Status recover(Env& env, const WorkNames& names, bool* changed) {
  if (changed) *changed = false;
  std::shared_ptr<Folder> folder;
  if (Status s = folderOf(env, names, &folder); !s) return s;
  Folder& dir = *folder;
  // Files set aside after a crash hold what a person must look at first:
  // the table is not rewritten while they are there.
  if (const std::vector<std::string> aside = setAsideFiles(dir, names); !aside.empty()) {
    std::string list;
    for (const std::string& name : aside) list += (list.empty() ? "" : ", ") + name;
    return Status::corruption(
        names.path(names.table),
        "после сбоя отложены файлы " + list +
            "; посмотрите их и уберите из папки (перенесите или удалите), тогда таблицу можно упаковать");
  }
  const std::string intentName = names.intent();
  bool touched = false;
  DirEntry intent;
  if (dir.stat(intentName, &intent).isOk()) {
    std::string bytes;
    std::vector<Move> moves;
    // Not a regular file (a FIFO, a folder) is not ours and is never opened.
    if (intent.regular) {
      if (Status s = readSmallFile(dir, intentName, &bytes); !s) return s;
    }
    if (!intent.regular) {
      // Left alone; the table opens as it is.
    } else if (decodeIntent(bytes, &moves) && ownMoves(names, moves)) {
      std::vector<MoveState> states;
      for (const Move& m : moves) states.push_back(stateOf(dir, m));
      auto any = [&](MoveState st) { return std::find(states.begin(), states.end(), st) != states.end(); };
      if (any(MoveState::Changed) || (any(MoveState::Done) && any(MoveState::Withdrawn)))
        return setAside(dir, names, moves, intentName);
      if (any(MoveState::Withdrawn)) {
        // Abandoned before its first rename: what is left of the new files goes.
        discardWork(dir, names);
      } else {
        // Every new file was durable before the intent was written.
        for (size_t i = 0; i < moves.size(); ++i) {
          if (states[i] == MoveState::Exchanged) {
            // The old file under the working name is what the switch replaced.
            if (Status s = dir.remove(moves[i].from); !s) return s;
            continue;
          }
          if (states[i] != MoveState::Pending) continue;
          if (Status s = dir.rename(moves[i].from, moves[i].to); !s) return s;
          if (changed) *changed = true;
        }
        if (Status s = dir.sync(); !s) return s;
      }
      if (Status s = dir.remove(intentName); !s) return s;
      touched = true;
    } else if (decodeIntent(bytes, &moves)) {
      // A whole record that moves other files is not ours: it is left alone.
    } else {
      // Torn intent: no rename had begun; the new files go.
      discardWork(dir, names);
      if (Status s = dir.remove(intentName); !s) return s;
      touched = true;
    }
  } else {
    touched = removeIfThere(dir, names.newTable());
    touched = removeIfThere(dir, names.newMemo()) || touched;
  }
  removeLeftoverSharedTemp(dir);
  if (touched) return dir.sync();
  return Status::ok();
}

Status intentNameFree(Env& env, const WorkNames& names) {
  std::shared_ptr<Folder> dir;
  if (Status s = folderOf(env, names, &dir); !s) return s;
  DirEntry e;
  if (dir->stat(names.intent(), &e).isOk() && !e.regular)
    return Status::invalid(names.path(names.intent()), "not a regular file");
  return Status::ok();
}

Status lockAsNamed(Folder& dir, File& file, const std::string& name) {
  if (Status s = file.lock(); !s) return s;
  const FileId mine = file.id();
  DirEntry now;
  const std::string path = dir.path(name);
  if (Status s = dir.stat(name, &now); !s) return Status::invalid(path, "name moved while locking");
  if (mine.known() && now.id.known() && !(mine == now.id)) return Status::invalid(path, "name moved while locking");
  return Status::ok();
}

namespace {

// A file at the shared name that the engine made: empty (created, nothing
// written yet) or still carrying the work marker.
bool oursToTakeOver(File& f) {
  uint64_t size = 0;
  if (!f.size(&size).isOk()) return false;
  if (size == 0) return true;
  uint8_t mark[sizeof fpt::kWorkMarker];
  size_t got = 0;
  return f.read(fpt::kOffWorkMarker, mark, sizeof mark, &got).isOk() && got == sizeof mark &&
         std::memcmp(mark, fpt::kWorkMarker, sizeof mark) == 0;
}

const char* const kNotOurs = "a file of that name that this program did not make";

// A symbolic link at the shared name is never ours, and never followed.
bool linkAt(Folder& dir, const std::string& name) {
  DirEntry e;
  return dir.linkStat(name, &e).isOk() && e.link;
}

}  // namespace

Status sharedTempRefusal(Folder& dir) {
  const std::string path = dir.path(kSharedMemoTemp);
  if (linkAt(dir, kSharedMemoTemp)) return Status::invalid(path, kNotOurs);
  std::unique_ptr<File> f;
  OpenMode mode;
  mode.write = mode.noFollow = true;
  if (Status s = dir.open(kSharedMemoTemp, mode, &f); !s) return s.code() == Status::Code::NotFound ? Status::ok() : s;
  if (Status s = lockAsNamed(dir, *f, kSharedMemoTemp); !s) return s;
  return oursToTakeOver(*f) ? Status::ok() : Status::invalid(path, kNotOurs);
}

Status acquireSharedTemp(Folder& dir, std::unique_ptr<File>* file) {
  const std::string path = dir.path(kSharedMemoTemp);
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (linkAt(dir, kSharedMemoTemp)) return Status::invalid(path, kNotOurs);
    std::unique_ptr<File> f;
    OpenMode mode;
    mode.write = mode.create = mode.noFollow = true;
    if (Status s = dir.open(kSharedMemoTemp, mode, &f); !s) return s;
    Status s = lockAsNamed(dir, *f, kSharedMemoTemp);
    if (s.code() == Status::Code::Invalid) continue;  // someone removed or replaced it meanwhile
    if (!s) return s;
    if (!oursToTakeOver(*f)) return Status::invalid(path, kNotOurs);
    if (Status t = f->truncate(0); !t) return t;
    // Marked at once, so that a crash leaves a file the next run knows as ours.
    uint8_t head[fpt::kOffWorkMarker + sizeof fpt::kWorkMarker] = {};
    std::memcpy(head + fpt::kOffWorkMarker, fpt::kWorkMarker, sizeof fpt::kWorkMarker);
    if (Status t = f->write(0, head, sizeof head); !t) return t;
    *file = std::move(f);
    return Status::ok();
  }
  return Status::busy(path);
}

void removeLeftoverSharedTemp(Folder& dir) {
  std::unique_ptr<File> f;
  OpenMode mode;
  mode.write = mode.noFollow = true;
  if (!dir.open(kSharedMemoTemp, mode, &f).isOk()) return;    // a link there is not ours either
  if (!lockAsNamed(dir, *f, kSharedMemoTemp).isOk()) return;  // owned by a compaction at work
  if (!oursToTakeOver(*f)) return;                            // another program's file of that name
  dir.remove(kSharedMemoTemp).ignore();  // a leftover that stays is taken over by the next compaction
}

}  // namespace quern::table
