/*
 * Splits a DOS-style name into table, memo and alias names, then finds both files on the host, the
 * memo lookup falling back on the table's resolved path.
 */
#include "platform/table/table_names.h"

#include "platform/core/cp866.h"
#include "platform/core/text.h"
#include "platform/host/dosname.h"

namespace quern::table {

TableNames namesFor(std::string_view dosName) {
  std::string folder, name;
  splitDosName(dosName, &folder, &name);
  // Only the name's last dot counts: A.B.DBF has the stem A.B and the memo A.B.FPT.
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return {dot == std::string::npos ? folder + name + ".DBF" : folder + name, folder + stem + ".FPT", upper(stem)};
}

std::string hostTablePath(Env& env, const TableNames& names) { return env.linkTarget(hostPath(env, names.table)); }

std::string hostMemoPath(Env& env, const TableNames& names, const std::string& tablePath) {
  DirEntry e;
  bool there = false;
  const std::string here = hostPath(env, names.memo, &e, &there);
  if (there && e.regular) return env.linkTarget(here);
  std::string folder, name;
  splitDosName(names.memo, &folder, &name);
  // The table's folder is a host path, so it returns to CP866 before hostPath takes it.
  return hostPath(env, hostNameToCp866(parentDir(tablePath)) + "/" + name);
}

}  // namespace quern::table
