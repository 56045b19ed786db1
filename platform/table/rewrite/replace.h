// Crash-safe replacement of a table's files.
//
// New files are written beside the old ones under the engine's own names and
// synced. A single file replaces its old one by one rename. Files that must
// switch together (a table and its memo file) are named in an intent record,
// written and synced with a checksum before the first rename; the next open of
// the table completes the renames when the intent is whole, and otherwise
// deletes the new files, so a crash leaves either every old file or every new one.
//
// The intent record "<table>.qrn-intent": "QRNINT03", the number of moves
// (uint32 LE), for each move its two names (uint16 LE length, then the bytes),
// the stamps (device, inode, size, modification time: 4 x 64 bits LE) of the
// file it installs and of the file it replaces, whether a checksum of the
// replaced file was taken and that CRC-32 (2 x uint32 LE), and a CRC-32
// (uint32 LE) of everything before it ("QRNINT02" records, without the
// checksums, are still read). Recovery renames only while every file is exactly
// as the intent left it: a file another program changed since is never
// replaced, and the new files are then set aside under names that say so.
//
// The memo compaction's file "$$$$$$$$.FPT" is shared by every table of a
// folder: its owner holds its lock, and only a leftover that can be locked,
// and that is still the file at that name, is reused or deleted.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/env.h"

namespace quern::table {

inline constexpr const char* kSharedMemoTemp = "$$$$$$$$.FPT";

// The engine's working names beside a table: host names in the table's folder.
struct WorkNames {
  std::string dir;
  std::string table;  // the table file's name as it is on disk
  // The folder, opened once by the table's open: every call below reaches
  // the names through it. Without it each call opens `dir` for itself.
  std::shared_ptr<Folder> folder{};

  std::string path(const std::string& name) const;
  std::string newTable() const { return table + ".qrn-new"; }
  std::string newMemo() const { return table + ".qrn-memo"; }
  std::string intent() const { return table + ".qrn-intent"; }
  // The one rule that pairs a table with its memo file: the same folder and
  // the same name but for the extension, FPT, letter case aside.
  bool pairsWith(const std::string& memoName) const;
};

// A new working file `name` of the folder: a leftover there (a regular file
// or a symbolic link, never followed) goes first, then the file is made with
// O_CREAT|O_EXCL|O_NOFOLLOW, so it is never made where a link points.
// Invalid when the name is taken by something else (a FIFO, a folder).
Status createWorkingFile(Folder& dir, const std::string& name, std::unique_ptr<File>* f);

struct Move {
  std::string from;  // names in the same folder
  std::string to;
  FileStamp installed{};  // `from` when the intent was written
  FileStamp replaced{};   // `to` then
  FileId read{};          // the file the rewrite read at `to` (unknown: not checked); not recorded
  // A CRC-32 of every byte of `to` as the rewrite read it, when it took one:
  // where modification times count whole seconds, an edit in the same second
  // keeps the stamp but not this.
  std::optional<uint32_t> replacedSum{};
};

// Where recovery sets a new file aside when the table changed after a crash.
std::string setAsideName(const WorkNames& names, const std::string& workName);

// The intent record's bytes, and back. Decoding fails on any damage.
std::string encodeIntent(const std::vector<Move>& moves);
bool decodeIntent(const std::string& bytes, std::vector<Move>* moves);

// Asked just before the point of no return: true abandons the replacement
// (another process wants the old files). May be empty.
using AbandonCheck = std::function<bool()>;

// The answer of a switch that found another program's file where the file
// it read was (an editor's save by rename): Invalid with this text; nothing
// of that file was replaced.
inline constexpr const char* kSavedMeanwhile = "another program saved a file of the table meanwhile";
bool savedMeanwhile(const Status& s);

// Puts `from` in the place of `to` in one step and makes it durable: the
// names are exchanged, the file swapped out must be `read` (or it is swapped
// back and the answer is savedMeanwhile), and then it is removed. Where the
// file system cannot exchange names, `to` is checked just before one rename.
// Busy, with nothing renamed, when `abandon` says so first.
Status replaceFile(Env& env, const WorkNames& names, const std::string& from, const std::string& to, const FileId& read,
                   const AbandonCheck& abandon = {});

// Puts every move's `from` in the place of its `to`, all or none across a
// crash (with recover() at the next open). Every `from` is complete and
// synced, and its name durable (the folder synced since it was made), so that
// the intent never points at a name a power cut could take back.
// The point of no return is the first rename: `decided` tells whether a
// failure came after it (the replacement then stands and recover() completes
// it); before it, the intent is withdrawn and the new files are still there
// to discard. Busy, undecided, when `abandon` says so before the first rename.
// Each move exchanges its names and checks the file swapped out as
// replaceFile does; a file that is not the one read (another program's save)
// is swapped back with every move before it, and the answer is savedMeanwhile,
// undecided, with every old file in its place.
Status commitMoves(Env& env, const WorkNames& names, const std::vector<Move>& moves, bool* decided,
                   const AbandonCheck& abandon = {});

// commitMoves in its stages, for a caller that lets one sync of a folder
// serve the switches of several tables: after syncIntent, after rename and
// after clearUp the folder must be synced before anything else of this
// switch happens, and a failure of a stage ends it (the next open finishes
// or withdraws what it left).
class StagedCommit {
 public:
  StagedCommit(Env& env, const WorkNames& names, std::vector<Move> moves, AbandonCheck abandon = {});
  // Stamps the moves, checks for another program's save, and writes the
  // intent record; syncIntent then syncs it.
  Status writeIntent();
  Status syncIntent();
  // The renames, or Busy with the intent removed when `abandon` says so
  // first; savedMeanwhile and the other failures as commitMoves has them.
  Status rename();
  // The old files under the working names and the intent record removed.
  Status clearUp();
  // Removes the intent record of a switch that goes no further.
  void withdrawIntent();
  bool decided() const { return decided_; }
  bool abandoned() const { return abandoned_; }
  Folder& folder() { return *folder_; }

 private:
  Status removeIntent();
  Env& env_;
  const WorkNames& names_;
  std::vector<Move> moves_;
  AbandonCheck abandon_;
  std::shared_ptr<Folder> folder_;
  std::unique_ptr<File> intent_;
  std::vector<bool> exchanged_;
  bool decided_ = false;
  bool abandoned_ = false;
};

// Makes the table's folder whole again after a crash: completes or undoes an
// interrupted replacement and removes the engine's leftover files. Runs while
// the caller holds the table's lock. `changed` tells whether a file was renamed.
// Corruption (with a line in UTF-8 in what()) when another program changed the
// files since the intent: they are kept as they are, the new ones set aside.
Status recover(Env& env, const WorkNames& names, bool* changed = nullptr);

// Invalid when the intent record's name is taken by something that is not a
// regular file (a FIFO, a folder): a switch of two files cannot be recorded.
Status intentNameFree(Env& env, const WorkNames& names);

// Creates (or takes over a leftover of ours) "$$$$$$$$.FPT" in the folder,
// locked, marked as ours and otherwise empty. Busy when another process owns
// it; Invalid when the file of that name is not one the engine made (neither
// empty nor marked): it is left alone.
Status acquireSharedTemp(Folder& dir, std::unique_ptr<File>* file);
// What acquireSharedTemp would meet at a file already at the shared name,
// found without changing it: ok when there is none or it can be taken over.
Status sharedTempRefusal(Folder& dir);
// Deletes a leftover "$$$$$$$$.FPT" of ours that nobody owns.
void removeLeftoverSharedTemp(Folder& dir);

// Locks `file` and checks that `name` in the folder still names it. Busy
// when another process holds the lock; Invalid (try again) when the name moved on.
Status lockAsNamed(Folder& dir, File& file, const std::string& name);

}  // namespace quern::table

namespace quern::table {

// A working file that is removed (while still held, so its lock protects the
// name to the end) unless it is kept.
class ScratchFile {
 public:
  ScratchFile(std::shared_ptr<Folder> dir, std::string name, std::unique_ptr<File> file)
      : dir_(std::move(dir)), name_(std::move(name)), file_(std::move(file)) {}
  ~ScratchFile() { discard(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  File& file() { return *file_; }
  const std::string& name() const { return name_; }
  std::string path() const { return dir_->path(name_); }
  void renamed(std::string name) { name_ = std::move(name); }
  // Hands the file over; it is no longer removed.
  std::unique_ptr<File> keep() { return std::move(file_); }
  void discard() {
    if (!file_) return;
    dir_->remove(name_).ignore();  // a working file left behind is removed by the table's next open
    file_.reset();
  }

 private:
  std::shared_ptr<Folder> dir_;
  std::string name_;
  std::unique_ptr<File> file_;
};

}  // namespace quern::table
