#include "platform/host/dosname.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {
namespace {

std::string foldedName(std::string_view hostName) { return upper(hostNameToCp866(hostName)); }

// The entry of `dir` that `name` denotes: the exact spelling when present, else
// of the entries equal without regard to case the first in byte order (the
// same one for every caller, whatever order the folder lists them in), else
// the name as written.
std::string resolveComponent(Env& env, const std::string& dir, const std::string& name) {
  const std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  DirEntry e;
  if (env.stat(exact, &e).isOk()) return name;
  std::vector<DirEntry> entries;
  if (!env.list(dir, &entries).isOk()) return name;
  const std::string wanted = foldedName(name);
  const std::string* found = nullptr;
  for (const auto& entry : entries)
    if (foldedName(entry.name) == wanted && (found == nullptr || entry.name < *found)) found = &entry.name;
  return found != nullptr ? *found : name;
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

  std::string dir = absolute ? "/" : ".";
  std::string result = absolute ? "/" : "";
  bool resolving = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (resolving && part != "..") {
      part = resolveComponent(env, dir, part);
      std::string next = dir == "/" ? "/" + part : dir + "/" + part;
      DirEntry e;
      if (!env.stat(next, &e).isOk()) resolving = false;  // the rest is created, not found
      dir = next;
    } else if (part == "..") {
      dir += "/..";
    }
    if (!result.empty() && result.back() != '/') result += '/';
    result += part;
  }
  if (result.empty()) result = absolute ? "/" : ".";
  // Keep a trailing separator: it names a folder.
  if (!s.empty() && s.back() == '/' && result.back() != '/') result += '/';
  return result;
}

}  // namespace quern
