// Which names a folder holds, for the look-ups of names that are almost
// never there (the files recovery sets aside): over many tables of one
// folder, one listing and the kernel's notice of every change since answer
// them, where a look-up of each would search the folder for each.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace quern {

class FolderNames {
 public:
  // `fd`: the folder's descriptor, which outlives this.
  explicit FolderNames(int fd) : fd_(fd) {}
  ~FolderNames();
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // Whether each name is in the folder now (any kind of entry, links not
  // followed). The first call looks each name up; from the second on, the
  // folder is listed once and watched where the kernel sees every change to
  // it (a local file system), and a name the listing has, or that changed
  // since, is still looked up: the answers are those of the look-ups.
  std::vector<bool> holds(const std::vector<std::string>& names);
  // Whether the answers come from the watched listing now.
  bool watching() const { return watch_ >= 0; }

 private:
  bool startWatching();
  // Applies the notices that came since the last call; false when they
  // cannot be trusted (some were lost, the watch ended).
  bool takeNotices();
  void stopWatching();
  bool lookUp(const std::string& name) const;

  int fd_;
  int watch_ = -1;  // the inotify descriptor while the listing is trusted
  int calls_ = 0;
  // Hashes of the names listed and of the names changed since: a name whose
  // hash is not here is not there; any other is looked up.
  std::unordered_set<uint64_t> mayBeThere_;
};

}  // namespace quern
