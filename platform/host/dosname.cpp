#include "platform/host/dosname.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {
namespace {

std::string foldedName(std::string_view hostName) { return upper(hostNameToCp866(hostName)); }

// A folder's names by their case-folded form, for look-ups that miss the
// exact spelling: one listing per folder serves them all, so a catalog that
// spells a thousand tables in another case lists the folder once, not once a
// name. The run's own changes keep it true; another program's show as a new
// modification time of the folder, which lists it again.
struct Listing {
  int64_t modifiedNs = 0;
  std::map<std::string, std::set<std::string>> byFolded;
};
using ListingKey = std::tuple<const Env*, uint64_t, uint64_t>;  // the view, the folder's device and inode

std::map<ListingKey, Listing>& listings() {
  // Never destroyed: Envs that live to the program's end forget theirs after it.
  static auto* all = new std::map<ListingKey, Listing>;
  return *all;
}

// Applies one change of a name in the folder of `path` to the listings of
// that folder (of `env`, or of every Env when null).
void nameChanged(Env* env, const std::string& path, bool added) {
  if (listings().empty()) return;
  DirEntry folder;
  if (!hostEnv().stat(parentDir(path), &folder).isOk()) return;
  const std::string name = baseName(path);
  const std::string folded = foldedName(name);
  for (auto& [key, listing] : listings()) {
    if (std::get<1>(key) != folder.id.device || std::get<2>(key) != folder.id.inode) continue;
    if (env != nullptr && std::get<0>(key) != env) continue;
    if (added) {
      listing.byFolded[folded].insert(name);
    } else if (auto it = listing.byFolded.find(folded); it != listing.byFolded.end()) {
      it->second.erase(name);
      if (it->second.empty()) listing.byFolded.erase(it);
    }
    if (env == nullptr) listing.modifiedNs = folder.modifiedNs;
  }
}

std::string inFolder(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The entry of `dir` that `name` denotes: the exact spelling when present, else
// of the entries equal without regard to case the first in byte order (the
// same one for every caller, whatever order the folder lists them in), else
// the name as written.
std::string entryNamed(Env& env, const std::string& dir, const std::string& name) {
  DirEntry folder;
  if (!env.stat(dir, &folder).isOk()) return name;
  const ListingKey key{&env, folder.id.device, folder.id.inode};
  auto it = listings().find(key);
  if (!folder.id.known() || it == listings().end() || it->second.modifiedNs != folder.modifiedNs) {
    std::vector<DirEntry> entries;
    if (!env.list(dir, &entries).isOk()) return name;
    Listing fresh{folder.modifiedNs, {}};
    for (const auto& entry : entries) fresh.byFolded[foldedName(entry.name)].insert(entry.name);
    if (!folder.id.known()) {
      auto found = fresh.byFolded.find(foldedName(name));
      return found != fresh.byFolded.end() ? *found->second.begin() : name;
    }
    it = listings().insert_or_assign(key, std::move(fresh)).first;
  }
  auto found = it->second.byFolded.find(foldedName(name));
  return found != it->second.byFolded.end() ? *found->second.begin() : name;
}

// entryNamed, looked up only when the exact spelling is not there; *there
// tells whether the entry is (and *entry then describes it, links followed).
std::string resolveComponent(Env& env, const std::string& dir, const std::string& name, DirEntry* entry, bool* there) {
  *there = env.stat(inFolder(dir, name), entry).isOk();
  if (*there) return name;
  const std::string found = entryNamed(env, dir, name);
  if (found != name) *there = env.stat(inFolder(dir, found), entry).isOk();
  return found;
}

bool matchFrom(std::string_view s, std::string_view m) {
  // Iterative glob with backtracking on the last '*'.
  size_t si = 0, mi = 0, starM = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (mi < m.size() && (m[mi] == '?' || upperChar(m[mi]) == upperChar(s[si]))) {
      ++si;
      ++mi;
    } else if (mi < m.size() && m[mi] == '*') {
      starM = mi++;
      starS = si;
    } else if (starM != std::string_view::npos) {
      mi = starM + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

}  // namespace

void nameAdded(Env* env, const std::string& path) { nameChanged(env, path, true); }
void nameRemoved(Env* env, const std::string& path) { nameChanged(env, path, false); }

void forgetListings(const Env* env) {
  std::erase_if(listings(), [env](const auto& entry) { return std::get<0>(entry.first) == env; });
}

bool isHiddenName(std::string_view hostName) { return !hostName.empty() && hostName[0] == '.'; }

bool matchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  if (matchFrom(name, mask)) return true;
  // DOS: "NAME.*" also matches "NAME" without an extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return matchFrom(name, mask.substr(0, mask.size() - 2));
  return false;
}

void splitDosName(std::string_view dosName, std::string* folder, std::string* name) {
  size_t cut = dosName.find_last_of("\\/:");
  if (cut == std::string_view::npos) {
    folder->clear();
    *name = std::string(dosName);
  } else {
    *folder = std::string(dosName.substr(0, cut + 1));
    *name = std::string(dosName.substr(cut + 1));
  }
}

bool namesAFile(std::string_view dosName) {
  return std::none_of(dosName.begin(), dosName.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '*' || c == '?'; });
}

std::string hostPath(Env& env, std::string_view dosName) {
  DirEntry last;
  bool there = false;
  return hostPath(env, dosName, &last, &there);
}

std::string hostPath(Env& env, std::string_view dosName, DirEntry* entry, bool* there) {
  *there = false;
  // NUL bytes would cut the name short at the system call: such names, and
  // those with other control characters or wildcards, name no file.
  if (!namesAFile(dosName)) return "";
  std::string s = toUtf8(dosName);
  for (auto& c : s)
    if (c == '\\') c = '/';
  bool absolute = false;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    s.erase(0, 2);
    absolute = true;  // any drive names the root folder
  }
  if (!s.empty() && s[0] == '/') absolute = true;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t slash = s.find('/', start);
    if (slash == std::string::npos) slash = s.size();
    std::string part = s.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }

  auto joined = [&](const std::vector<std::string>& names) {
    std::string result = absolute ? "/" : "";
    for (const std::string& name : names) {
      if (!result.empty() && result.back() != '/') result += '/';
      result += name;
    }
    if (result.empty()) result = absolute ? "/" : ".";
    // Keep a trailing separator: it names a folder.
    if (!s.empty() && s.back() == '/' && result.back() != '/') result += '/';
    return result;
  };
  // The name as written is there: each component has its exact spelling,
  // which wins, and one look-up answers for them all.
  if (!parts.empty() && std::find(parts.begin(), parts.end(), "..") == parts.end()) {
    const std::string written = joined(parts);
    if (env.stat(written, entry).isOk()) {
      *there = true;
      return written;
    }
  }
  std::string dir = absolute ? "/" : ".";
  bool resolving = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string& part = parts[i];
    if (resolving && part != "..") {
      bool found = false;
      part = resolveComponent(env, dir, part, entry, &found);
      if (!found) resolving = false;  // the rest is created, not found
      // Only the last component's entry is the answer; a ".." after it is not looked at.
      *there = found && i + 1 == parts.size();
      dir = inFolder(dir, part);
    } else if (part == "..") {
      dir += "/..";
    }
  }
  return joined(parts);
}

}  // namespace quern
