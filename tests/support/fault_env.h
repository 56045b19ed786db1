// An Env for tests that wraps the host's and injects faults:
//  - fails the n-th step (or the n-th write) with an I/O error, once;
//  - runs out of space after a number of bytes written;
//  - simulates a crash: the n-th step does not happen, the call throws
//    SimulatedCrash and every later change fails; materialize() then turns
//    the watched folder into what a power cut would leave: every file with
//    its content as of its last sync, and any subset of the folder changes
//    made since the last syncDir (file systems keep no order among them).
// Steps are the calls that change something: creating or truncating open,
// write, truncate, sync, rename, remove, syncDir. A stream's writes may come
// from its own thread beside the pass: the counts are kept under a lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/env.h"

namespace quern::test {

struct SimulatedCrash {};

class FaultEnv final : public Env {
 public:
  explicit FaultEnv(Env& base = hostEnv());
  ~FaultEnv() override;

  // Faults, counted from now.
  void failStep(long n, Status::Code code = Status::Code::IoError);
  void failWrite(long n, Status::Code code = Status::Code::IoError);
  void limitSpace(uint64_t bytes);  // later writes fail with DiskFull beyond this many bytes
  void crashAtStep(long n);         // step n does not happen
  // Leases: refused as a file system without them refuses (Unsupported), or
  // broken from step n on, as when another program opens the files then.
  void refuseLeases() { refuseLeases_ = true; }
  void breakLeasesAtStep(long n) {
    std::lock_guard lock(counts_);
    breakLeasesAt_ = steps_ + n;
  }
  bool leasesBroken() const {
    std::lock_guard lock(counts_);
    return breakLeasesAt_ != 0 && steps_ >= breakLeasesAt_;
  }
  bool leasesRefused() const { return refuseLeases_; }

  long steps() const {
    std::lock_guard lock(counts_);
    return steps_;
  }
  long writes() const {
    std::lock_guard lock(counts_);
    return writes_;
  }
  bool crashed() const {
    std::lock_guard lock(counts_);
    return crashed_;
  }

  // Snapshot of a folder whose durability is modelled; its files count as durable now.
  void watch(const std::string& dir);
  // Folder changes since the last syncDir of the watched folder.
  long pendingDirChanges() const { return static_cast<long>(pending_.size()); }
  // After a crash, with every file closed: rewrites the watched folder as a
  // power cut leaves it, keeping the pending folder changes whose bit is set
  // in `keep` (bit i: the i-th change since the last syncDir), in their order.
  void materialize(uint64_t keep);
  static constexpr uint64_t kKeepAll = ~uint64_t{0};

  // A file handed to closeLater: its name when opened, and whether a name in
  // its folder still led to it then. It is closed at once.
  struct ClosedLater {
    std::string name;
    bool stillNamed = false;
  };
  const std::vector<ClosedLater>& closedLater() const { return closedLater_; }
  void closeLater(std::unique_ptr<File> file) override;

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status syncDir(const std::string& dir) override;
  Status list(const std::string& dir, std::vector<DirEntry>* entries) override;
  Status stat(const std::string& path, DirEntry* entry) override;
  std::string currentDir() override;
  std::string linkTarget(const std::string& path) override { return base_.linkTarget(path); }
  Status linkStat(const std::string& path, DirEntry* entry) override { return base_.linkStat(path, entry); }
  std::string realPath(const std::string& path) override { return base_.realPath(path); }

  // For FaultFile.
  Status step(const std::string& path);
  Status writeStep(const std::string& path, size_t n);
  void synced(long node, File& file);

 private:
  struct DirChange {
    enum Kind { Create, Rename, Remove } kind;
    std::string name, to;
    long node = 0;
  };
  static void apply(std::map<std::string, long>& names, const DirChange& c);
  bool watched(const std::string& path) const;
  long nodeFor(const FileId& id, File* file, const std::string& path);
  // Every node's file stays reachable here (a hard link), so that a power cut
  // gives back each file with its own inode and modification time, as a
  // real one does.
  std::string nodePath(long node) const;
  void keepNode(long node, const std::string& path);
  void clearNodes();
  static std::string readAll(File& f);
  Status stepLocked(const std::string& path);

  Env& base_;
  mutable std::mutex counts_;  // over the steps, the writes and the faults they trigger
  long steps_ = 0, writes_ = 0;
  long failStepAt_ = 0, failWriteAt_ = 0, crashAt_ = 0;
  Status::Code failCode_ = Status::Code::IoError;
  bool limited_ = false;
  uint64_t space_ = 0;
  bool crashed_ = false;
  bool refuseLeases_ = false;
  long breakLeasesAt_ = 0;

  std::string dir_;
  long nextNode_ = 1;
  std::map<std::pair<uint64_t, uint64_t>, long> nodeOf_;  // current file id -> node
  std::map<long, std::string> durable_;                   // node -> content at its last sync
  std::map<long, int64_t> durableTime_;                   // node -> modification time at its last sync
  std::string nodesDir_;
  std::map<std::string, long> durableDir_;  // name -> node at the last syncDir
  std::vector<DirChange> pending_;
  std::vector<ClosedLater> closedLater_;
};

}  // namespace quern::test
