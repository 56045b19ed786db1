// A dry run's view of the host's files. Everything is read from the host and
// nothing on it changes: removals and renames are only remembered, and the
// names, listings and sizes shown are those the folder would have after them,
// with the sizes that planned rewrites would give their files in place of the
// files' own. Nothing can be created or written through it (such calls fail),
// so no fault of a dry run can reach a file.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/env.h"

namespace quern {

class PlanEnv final : public Env {
 public:
  explicit PlanEnv(Env& host) : host_(host) {}

  // An existing file may be opened for writing, as a real run opens it (so
  // that the same refusals are met), but every write, truncation and sync fails.
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  // Remembered when the host would allow it (a writable folder); otherwise the host's refusal.
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status syncDir(const std::string& dir) override;  // nothing to make durable
  Status list(const std::string& dir, std::vector<DirEntry>* entries) override;
  Status stat(const std::string& path, DirEntry* entry) override;
  std::string currentDir() override { return host_.currentDir(); }
  std::string linkTarget(const std::string& path) override { return host_.linkTarget(path); }
  Status linkStat(const std::string& path, DirEntry* entry) override;
  std::string realPath(const std::string& path) override { return host_.realPath(path); }

  // The size a planned rewrite leaves to the file `id` (shown from now on).
  void planSize(const FileId& id, uint64_t size);
  // What creating `path` would meet, found without creating or changing anything.
  Status couldCreate(const std::string& path);

 private:
  using Key = std::pair<uint64_t, uint64_t>;
  // The host file shown under a name, or empty when the name shows none.
  std::string hostFileOf(const std::string& path) const;
  void applyPlannedSize(const std::string& hostFile, DirEntry* entry);

  Env& host_;
  std::map<std::string, std::string> moved_;  // name -> host file shown under it
  std::set<std::string> gone_;                // names removed or moved away
  std::map<Key, uint64_t> sizes_;
};

}  // namespace quern
