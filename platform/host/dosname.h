// DOS-style names on a Linux host: a drive letter names the root folder, '\' and
// '/' both separate folders, and each name is found without regard to letter case
// (the exact spelling wins when two names differ only in case).
#pragma once

#include <string>
#include <string_view>

#include "platform/host/env.h"

namespace quern {

// The host path (UTF-8) for a DOS-style name (CP866). Components that do not
// exist are kept as written, so the result also serves to create a file.
// Empty for a name that names no file (see namesAFile).
std::string hostPath(Env& env, std::string_view dosName);
// The same, and whether the whole name is there: `*there` is true when its
// last component was found, with `*entry` describing it (links followed, as
// Env::stat does), so that a caller needs no second look-up of the name.
std::string hostPath(Env& env, std::string_view dosName, DirEntry* entry, bool* there);
// False for names with control characters (NUL among them) or the wildcards * and ?.
bool namesAFile(std::string_view dosName);

// Splits a DOS-style name into its folder part (with its trailing separator,
// possibly empty) and its last component.
void splitDosName(std::string_view dosName, std::string* folder, std::string* name);

// Keep the look-up listings (one per folder, see hostPath) true as names are
// made, removed and renamed: by `env` alone, or by the host (null) for every Env.
void nameAdded(Env* env, const std::string& path);
void nameRemoved(Env* env, const std::string& path);
// An Env that goes takes its listings with it.
void forgetListings(const Env* env);

// Dot-files count as hidden.
bool isHiddenName(std::string_view hostName);

// DOS wildcard match ('*' any run, '?' one character), without regard to case.
// "*.*" matches every name, also one without an extension.
bool matchesMask(std::string_view name, std::string_view mask);

}  // namespace quern
