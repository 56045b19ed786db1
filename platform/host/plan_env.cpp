/*
 * Resolves a name to the host file it would show after the planned removals and renames, then asks
 * the host about that file. Two collections hold the plan: moved_ maps a name to a host file,
 * gone_ lists names that show nothing; remove and rename edit only these. Both are keyed by the
 * spelling normal() gives, so a path has to pass through it before a look-up. Planned sizes are
 * keyed by device and inode instead, so they follow a file through renames.
 */
#include "platform/host/plan_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/dosname.h"

namespace quern {
namespace {

// One spelling per path: no empty or "." components, no trailing slash.
std::string normal(const std::string& path) {
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  size_t at = 0;
  // The bound is <= so that a path ending in a slash takes one last turn with an empty part, which
  // is dropped. "/a//./b/" gives the parts "", "a", "", ".", "b", "" and comes out as "/a/b".
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    at = slash + 1;
  }
  return out.empty() ? "." : out;
}

// The folder of a path in normal spelling.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a" gives ".", "/a" gives "/" and "a/b" gives "a".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& dir, const std::string& name) {
  // Has to give the spelling normal() gives ("x", not "./x"; "/x", not "//x"), because list looks
  // the result up in moved_ and gone_.
  return dir == "." ? name : dir == "/" ? "/" + name : dir + "/" + name;
}

// Reads from the host file; writes nothing.
class PlanFile final : public File {
 public:
  PlanFile(std::unique_ptr<File> host, std::string path) : host_(std::move(host)), path_(std::move(path)) {}
  Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    return host_->read(offset, buffer, n, got);
  }
  Status write(uint64_t, const void*, size_t) override { return refused(); }
  Status size(uint64_t* bytes) override { return host_->size(bytes); }
  Status truncate(uint64_t) override { return refused(); }
  Status sync() override { return refused(); }
  Status lock() override { return host_->lock(); }
  // The same leases as a real run, so that a file in use is found in use.
  Status takeLease() override { return host_->takeLease(); }
  bool leaseBroken() override { return host_->leaseBroken(); }
  void releaseLease() override { host_->releaseLease(); }
  const std::string& path() const override { return path_; }
  FileId id() override { return host_->id(); }

 private:
  Status refused() const { return Status::unsupported(path_, "a dry run writes nothing"); }
  std::unique_ptr<File> host_;
  std::string path_;
};

// Whether the host would let a name be made or removed in the folder of `path`.
Status folderWritable(const std::string& path, const char* what) {
  const std::string dir = folderOf(normal(path));
  // Changing a folder's entries takes both write and search permission on it. AT_EACCESS tests the
  // effective user, the one a real removal or rename is judged by.
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return statusFromErrno(path, errno, what);
  return Status::ok();
}

}  // namespace

std::string PlanEnv::hostFileOf(const std::string& path) const {
  const std::string name = normal(path);
  // A name is in at most one of the two collections, and in neither when the plan has not touched
  // it. An empty result can only mean "shows none", since normal() turns an empty path into ".".
  if (auto it = moved_.find(name); it != moved_.end()) return it->second;
  return gone_.count(name) ? std::string() : name;
}

void PlanEnv::applyPlannedSize(const std::string& hostFile, DirEntry* entry) {
  if (sizes_.empty()) return;
  DirEntry now;
  // An entry may arrive without its id, and the sizes can be found only by id, so the host is
  // asked for it.
  if (!entry->id.known() && host_.stat(hostFile, &now).isOk()) entry->id = now.id;
  if (auto it = sizes_.find({entry->id.device, entry->id.inode}); it != sizes_.end()) entry->size = it->second;
}

Status PlanEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  if (mode.create || mode.truncate) return Status::unsupported(path, "a dry run creates nothing");
  const std::string hostFile = hostFileOf(path);
  if (hostFile.empty()) return Status::notFound(path, ENOENT);
  std::unique_ptr<File> f;
  if (Status s = host_.open(hostFile, mode, &f); !s) return s;
  *file = std::make_unique<PlanFile>(std::move(f), path);
  return Status::ok();
}

Status PlanEnv::remove(const std::string& path) {
  DirEntry e;
  // This is the planned view, so removing a name a second time finds nothing.
  if (Status s = stat(path, &e); !s) return s;
  if (Status s = folderWritable(path, "remove"); !s) return s;
  // hostFileOf looks in moved_ first; a leftover entry there would keep the removed name visible.
  moved_.erase(normal(path));
  gone_.insert(normal(path));
  nameRemoved(this, path);
  return Status::ok();
}

Status PlanEnv::rename(const std::string& from, const std::string& to) {
  // Resolved before the maps change, so moved_ holds host names and never planned ones. After a to
  // b and then b to c, c maps to a, while a and b are both in gone_.
  const std::string hostFile = hostFileOf(from);
  DirEntry e;
  if (hostFile.empty() || !host_.stat(hostFile, &e).isOk()) return Status::notFound(from, ENOENT);
  if (Status s = folderWritable(to, "rename"); !s) return s;
  // Nothing to plan, and no change of name to announce.
  if (normal(from) == normal(to)) return Status::ok();
  moved_.erase(normal(from));
  gone_.insert(normal(from));
  // The target may have been removed or moved away earlier in the plan; it shows a file again.
  gone_.erase(normal(to));
  moved_[normal(to)] = hostFile;
  nameRemoved(this, from);
  nameAdded(this, to);
  return Status::ok();
}

Status PlanEnv::syncDir(const std::string&) { return Status::ok(); }

Status PlanEnv::list(const std::string& dir, std::vector<DirEntry>* entries) {
  if (Status s = host_.list(dir, entries); !s) return s;
  const std::string folder = normal(dir);
  std::vector<DirEntry> shown;
  std::set<std::string> names;
  // A name moved onto keeps its place in the listing, as a rename over it does.
  for (DirEntry& e : *entries) {
    const std::string name = joined(folder, e.name);
    const std::string hostFile = hostFileOf(name);
    if (hostFile.empty()) continue;
    // Equal for an untouched name, and also for one renamed away and back. Otherwise the entry
    // describes the file that was replaced, so it is filled anew from the moved file under the
    // listed name.
    if (hostFile != normal(name)) {
      DirEntry moved;
      if (!host_.stat(hostFile, &moved).isOk()) continue;
      moved.name = e.name;
      e = moved;
    }
    applyPlannedSize(hostFile, &e);
    names.insert(e.name);
    shown.push_back(std::move(e));
  }
  // Adds the names the host's own listing lacks. With a.tmp renamed to a new a.dbf, the loop above
  // drops a.tmp and this one adds a.dbf; names keeps out those already shown.
  for (const auto& [name, hostFile] : moved_) {
    const std::string base = baseName(name);
    DirEntry e;
    if (folderOf(name) != folder || names.count(base) || !host_.stat(hostFile, &e).isOk()) continue;
    e.name = base;
    applyPlannedSize(hostFile, &e);
    shown.push_back(std::move(e));
  }
  *entries = std::move(shown);
  return Status::ok();
}

Status PlanEnv::stat(const std::string& path, DirEntry* entry) {
  const std::string hostFile = hostFileOf(path);
  if (hostFile.empty()) return Status::notFound(path, ENOENT);
  if (Status s = host_.stat(hostFile, entry); !s) return s;
  entry->name = baseName(normal(path));
  applyPlannedSize(hostFile, entry);
  return Status::ok();
}

Status PlanEnv::linkStat(const std::string& path, DirEntry* entry) {
  const std::string hostFile = hostFileOf(path);
  if (hostFile.empty()) return Status::notFound(path, ENOENT);
  if (Status s = host_.linkStat(hostFile, entry); !s) return s;
  entry->name = baseName(normal(path));
  // A link's size is its own, not that of the file it leads to, so a planned size is not put on
  // it.
  if (!entry->link) applyPlannedSize(hostFile, entry);
  return Status::ok();
}

void PlanEnv::planSize(const FileId& id, uint64_t size) {
  if (id.known()) sizes_[{id.device, id.inode}] = size;
}

Status PlanEnv::couldCreate(const std::string& path) {
  // Something at the name already: the creation opens it, and meets what an open meets.
  DirEntry e;
  // Opened without mode.create, which open refuses even for an existing file. The handle is closed
  // again on return.
  if (stat(path, &e).isOk()) {
    std::unique_ptr<File> f;
    OpenMode mode;
    mode.write = true;
    return open(path, mode, &f);
  }
  return folderWritable(path, "open");
}

}  // namespace quern
