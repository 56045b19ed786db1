/*
 * Wraps another Env so that a test can make a chosen operation fail, run out of space or end in a
 * simulated crash, and then see the folder as the crash could have left it. Files are handed out
 * as FaultFile, whose writes, truncations and syncs are counted before they reach the host. For
 * the folder given to watch(), synced contents are kept per node and synced names in durableDir_,
 * while name changes wait in pending_ until syncDir(). After a crash, materialize() rebuilds the
 * folder from these and starts watching it afresh.
 */
#include "tests/support/fault_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quern::test {
namespace {

// Forwards to the real file after asking the environment whether the change may go ahead. Node 0
// marks a file outside the watched folder. It keeps a reference to the environment, which must
// therefore outlive it.
class FaultFile final : public File {
 public:
  FaultFile(FaultEnv& env, std::unique_ptr<File> base, long node) : env_(env), base_(std::move(base)), node_(node) {}

  Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    return base_->read(offset, buffer, n, got);
  }
  Status write(uint64_t offset, const void* data, size_t n) override {
    // Asked before the host is touched, so an injected failure leaves the file as it was and
    // nothing is written in part.
    if (Status s = env_.writeStep(path(), n); !s) return s;
    return base_->write(offset, data, n);
  }
  Status size(uint64_t* bytes) override { return base_->size(bytes); }
  Status truncate(uint64_t bytes) override {
    if (Status s = env_.step(path()); !s) return s;
    return base_->truncate(bytes);
  }
  Status sync() override {
    if (Status s = env_.step(path()); !s) return s;
    if (Status s = base_->sync(); !s) return s;
    // Content counts as durable only after the host's own sync has succeeded.
    if (node_ != 0) env_.synced(node_, *base_);
    return Status::ok();
  }
  Status lock() override { return base_->lock(); }
  Status takeLease() override {
    if (env_.leasesRefused()) return Status::unsupported(path(), "refused by the test");
    Status s = base_->takeLease();
    leased_ = s.isOk();
    return s;
  }
  // A break is reported only while a lease is held, whether the test or the host caused it.
  bool leaseBroken() override { return leased_ && (env_.leasesBroken() || base_->leaseBroken()); }
  void releaseLease() override {
    leased_ = false;
    base_->releaseLease();
  }
  Status setAccess(uint32_t mode, uint32_t owner, uint32_t group) override {
    return base_->setAccess(mode, owner, group);
  }
  void copyAttributesOf(const std::string& path) override { base_->copyAttributesOf(path); }
  const std::string& path() const override { return base_->path(); }
  FileId id() override { return base_->id(); }

 private:
  FaultEnv& env_;
  std::unique_ptr<File> base_;
  long node_;
  bool leased_ = false;
};

std::pair<uint64_t, uint64_t> key(const FileId& id) { return {id.device, id.inode}; }

// The model of the folder cannot be kept when the host refuses: the test stops.
void must(const Status& s) {
  if (!s) throw std::runtime_error("fault env: " + s.file() + ": " + s.what());
}

}  // namespace

FaultEnv::FaultEnv(Env& base) : base_(base) {}

FaultEnv::~FaultEnv() { clearNodes(); }

std::string FaultEnv::nodePath(long node) const { return nodesDir_ + "/" + std::to_string(node); }

// A second hard link keeps the file itself alive after its name in the folder is removed or
// replaced, so materialize() can link the same inode back.
void FaultEnv::keepNode(long node, const std::string& path) {
  if (nodesDir_.empty()) return;
  ::link(path.c_str(), nodePath(node).c_str());
  DirEntry e;
  if (base_.stat(nodePath(node), &e).isOk()) durableTime_[node] = e.modifiedNs;
}

// The links go first because rmdir() needs an empty folder. Clearing the name makes a repeated
// call do nothing.
void FaultEnv::clearNodes() {
  if (nodesDir_.empty()) return;
  std::vector<DirEntry> entries;
  if (base_.list(nodesDir_, &entries).isOk())
    for (const auto& e : entries) ::unlink((nodesDir_ + "/" + e.name).c_str());
  ::rmdir(nodesDir_.c_str());
  nodesDir_.clear();
}

// Counted from now: after 5 steps, n = 1 hits the sixth, which is the next one. With n = 0 it does
// not fire, because the counter moves before it is compared. The code is shared with failWrite(),
// so the later call decides it for both.
void FaultEnv::failStep(long n, Status::Code code) {
  std::lock_guard lock(counts_);
  failStepAt_ = steps_ + n;
  failCode_ = code;
}
void FaultEnv::failWrite(long n, Status::Code code) {
  std::lock_guard lock(counts_);
  failWriteAt_ = writes_ + n;
  failCode_ = code;
}
// Space is used up by the bytes of each write that is let through, even one that overwrites old
// data.
void FaultEnv::limitSpace(uint64_t bytes) {
  std::lock_guard lock(counts_);
  limited_ = true;
  space_ = bytes;
}
void FaultEnv::crashAtStep(long n) {
  std::lock_guard lock(counts_);
  crashAt_ = steps_ + n;
}

Status FaultEnv::step(const std::string& path) {
  std::lock_guard lock(counts_);
  return stepLocked(path);
}

// The caller must hold counts_. writeStep() relies on this to count the step and the write under
// one lock.
Status FaultEnv::stepLocked(const std::string& path) {
  if (crashed_) return Status::ioError(path, EIO, "after the crash");
  ++steps_;
  if (steps_ == crashAt_) {
    // Set before the throw, so that changes attempted while the stack unwinds, or by other
    // threads, meet an error and do not reach the disk.
    crashed_ = true;
    throw SimulatedCrash{};
  }
  // Equality makes the failure a single one: a retry is a new step and goes through.
  if (steps_ == failStepAt_) {
    if (failCode_ == Status::Code::DiskFull) return Status::diskFull(path, ENOSPC);
    return Status::ioError(path, EIO, "injected");
  }
  return Status::ok();
}

Status FaultEnv::writeStep(const std::string& path, size_t n) {
  std::lock_guard lock(counts_);
  if (Status s = stepLocked(path); !s) return s;
  // A write that already failed as a step is not counted as a write.
  ++writes_;
  if (writes_ == failWriteAt_) {
    if (failCode_ == Status::Code::DiskFull) return Status::diskFull(path, ENOSPC);
    return Status::ioError(path, EIO, "injected");
  }
  if (limited_) {
    // A refused write uses no space: with 100 bytes left, one of 150 fails and a later one of 80
    // still fits, leaving 20.
    if (n > space_) return Status::diskFull(path, ENOSPC);
    space_ -= n;
  }
  return Status::ok();
}

// Covers direct entries of the folder, not those of its subfolders.
bool FaultEnv::watched(const std::string& path) const { return !dir_.empty() && parentDir(path) == dir_; }

std::string FaultEnv::readAll(File& f) {
  uint64_t size = 0;
  must(f.size(&size));
  std::string s(size, '\0');
  size_t got = 0;
  must(f.read(0, s.data(), s.size(), &got));
  s.resize(got);
  return s;
}

long FaultEnv::nodeFor(const FileId& id, File* file, const std::string& path) {
  auto it = nodeOf_.find(key(id));
  if (it != nodeOf_.end()) return it->second;
  // A file that appeared without us: take it as durable as it is.
  const long node = nextNode_++;
  nodeOf_[key(id)] = node;
  durable_[node] = file ? readAll(*file) : std::string();
  keepNode(node, path);
  return node;
}

void FaultEnv::synced(long node, File& file) {
  durable_[node] = readAll(file);
  DirEntry e;
  // The node's link shares the inode, so it gives the time even if the file has since been
  // renamed.
  if (!nodesDir_.empty() && base_.stat(nodePath(node), &e).isOk()) durableTime_[node] = e.modifiedNs;
}

// Takes the folder's present state as durable and forgets all earlier nodes and pending changes.
void FaultEnv::watch(const std::string& dir) {
  clearNodes();
  dir_ = dir;
  static long instances = 0;  // several may watch one folder at a time
  // Placed beside the folder, not in it, so that it does not appear in the folder's listing. The
  // process number and the counter keep simultaneous watchers apart.
  nodesDir_ = dir + ".nodes-" + std::to_string(::getpid()) + "-" + std::to_string(++instances);
  ::mkdir(nodesDir_.c_str(), 0700);
  nodeOf_.clear();
  durable_.clear();
  durableTime_.clear();
  durableDir_.clear();
  pending_.clear();
  std::vector<DirEntry> entries;
  must(base_.list(dir, &entries));
  for (const auto& e : entries) {
    if (!e.regular) continue;
    std::unique_ptr<File> f;
    if (!base_.open(dir + "/" + e.name, {}, &f).isOk()) continue;
    // Two names of one inode share a node, because nodeFor() looks the file up by its id.
    durableDir_[e.name] = nodeFor(f->id(), f.get(), dir + "/" + e.name);
  }
}

Status FaultEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  const bool changes = mode.create || mode.truncate;
  DirEntry before;
  // Must be asked before the open, which may itself create the file.
  const bool existed = base_.stat(path, &before).isOk();
  if (changes || mode.write) {
    if (crashed()) return Status::ioError(path, EIO, "after the crash");
  }
  // Opening an existing file without truncating it changes nothing on disk, so it is not a step
  // even when creation was allowed.
  if (changes && !(existed && !mode.truncate))
    if (Status s = step(path); !s) return s;
  std::unique_ptr<File> f;
  if (Status s = base_.open(path, mode, &f); !s) return s;
  long node = 0;
  if (watched(path)) {
    if (!existed) {
      // A new file: a new node, whatever inode number the host reuses.
      node = nextNode_++;
      nodeOf_[key(f->id())] = node;
      durable_[node] = "";
      keepNode(node, path);
      // The name is not durable yet: until syncDir() a crash may lose the file, even if its
      // content was synced.
      pending_.push_back({DirChange::Create, baseName(path), "", node});
    } else {
      node = nodeFor(f->id(), f.get(), path);
    }
  }
  *file = std::make_unique<FaultFile>(*this, std::move(f), node);
  return Status::ok();
}

Status FaultEnv::remove(const std::string& path) {
  if (Status s = step(path); !s) return s;
  if (Status s = base_.remove(path); !s) return s;
  if (watched(path)) pending_.push_back({DirChange::Remove, baseName(path), "", 0});
  return Status::ok();
}

Status FaultEnv::rename(const std::string& from, const std::string& to) {
  if (Status s = step(from); !s) return s;
  if (Status s = base_.rename(from, to); !s) return s;
  if (watched(from) && watched(to)) pending_.push_back({DirChange::Rename, baseName(from), baseName(to), 0});
  return Status::ok();
}

Status FaultEnv::syncDir(const std::string& dir) {
  if (Status s = step(dir); !s) return s;
  if (Status s = base_.syncDir(dir); !s) return s;
  if (dir == dir_) {
    // Applied in the order they were made, since a rename may depend on an earlier creation.
    for (const auto& c : pending_) apply(durableDir_, c);
    pending_.clear();
  }
  return Status::ok();
}

void FaultEnv::apply(std::map<std::string, long>& names, const DirChange& c) {
  switch (c.kind) {
    case DirChange::Create: names[c.name] = c.node; break;
    case DirChange::Remove: names.erase(c.name); break;
    case DirChange::Rename:
      // The source may be missing when materialize() left out the change that created it; the
      // rename then has no effect. Otherwise it replaces whatever node the target name had.
      if (auto it = names.find(c.name); it != names.end()) {
        const long n = it->second;
        names.erase(it);
        names[c.to] = n;
      }
      break;
  }
}

Status FaultEnv::list(const std::string& dir, std::vector<DirEntry>* entries) { return base_.list(dir, entries); }
Status FaultEnv::stat(const std::string& path, DirEntry* entry) { return base_.stat(path, entry); }
std::string FaultEnv::currentDir() { return base_.currentDir(); }

void FaultEnv::closeLater(std::unique_ptr<File> file) {
  const FileId id = file->id();
  std::vector<DirEntry> entries;
  bool named = false;
  // Compares ids and not names, so a file that was renamed within the folder still counts as
  // named.
  if (base_.list(parentDir(file->path()), &entries))
    for (const DirEntry& e : entries) named = named || e.id == id;
  closedLater_.push_back({baseName(file->path()), named});
  file.reset();
}

// Bit i of keep decides whether pending change i survived. With a creation of A and a rename of A
// to B pending, 1 leaves A, 3 leaves B, and 2 leaves neither. Changes from the 65th on have no bit
// and are kept, and testing i first avoids a shift that is too wide.
void FaultEnv::materialize(uint64_t keep) {
  std::map<std::string, long> names = durableDir_;
  for (size_t i = 0; i < pending_.size(); ++i)
    if (i >= 64 || (keep >> i & 1) != 0) apply(names, pending_[i]);
  std::vector<DirEntry> entries;
  must(base_.list(dir_, &entries));
  for (const auto& e : entries)
    if (e.regular) must(base_.remove(dir_ + "/" + e.name));
  // Each surviving name gets its node's own file back, with the content and
  // the modification time of its last sync.
  for (const auto& [name, node] : names) {
    const std::string kept = nodePath(node);
    const std::string& content = durable_[node];
    // Rewriting the kept file in place drops unsynced data but preserves its inode.
    const int fd = ::open(kept.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) throw std::runtime_error("fault env: node " + kept);
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const int64_t t = durableTime_.count(node) ? durableTime_[node] : 0;
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(t / 1000000000), static_cast<long>(t % 1000000000)}};
    // Comes after the write, which would otherwise set a new modification time. A time of
    // 1,500,000,000 ns is split into 1 s and 500,000,000 ns, and the access time is left alone.
    const bool timed = ::futimens(fd, times) == 0;
    ::close(fd);
    if (!written || !timed || ::link(kept.c_str(), (dir_ + "/" + name).c_str()) != 0)
      throw std::runtime_error("fault env: restoring " + name);
  }
  {
    std::lock_guard lock(counts_);
    crashed_ = false;
    // Zero cannot match, as the step counter is at least 1 when compared. The counters themselves
    // run on.
    crashAt_ = 0;
  }
  watch(dir_);  // what survived is durable now
}

}  // namespace quern::test
