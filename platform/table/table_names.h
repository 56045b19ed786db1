// Which files a table name means: "C:\BASE\QUERN" is the table
// "C:\BASE\QUERN.DBF" with the memo file "C:\BASE\QUERN.FPT" and the alias
// "QUERN"; and where they are on the host.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/env.h"

namespace quern::table {

struct TableNames {
  std::string table, memo, alias;  // DOS-style names (CP866); the alias upper case
};
TableNames namesFor(std::string_view dosName);

// The host path of the table file: a symbolic link is followed to where it
// leads, so that the rewrite's working files and renames stay beside the real files.
std::string hostTablePath(Env& env, const TableNames& names);
// The host path of its memo file: the one of its name beside the link (where
// that leads), or else the one beside the table `tablePath` leads to.
std::string hostMemoPath(Env& env, const TableNames& names, const std::string& tablePath);

}  // namespace quern::table
