/*
 * Lists the names that a mask matches, in directory order, whole or cut at the first dot.
 */
#include "viewer/viewer.h"

namespace quern {

std::vector<std::string> FILELIST(DosFiles& fs, const std::string& mask, bool withExtension) {
  std::vector<std::string> names;
  for (const DirectoryEntry& e : fs.directory(mask))
    names.push_back(withExtension ? e.name : e.name.substr(0, e.name.find('.')));
  return names;
}

}  // namespace quern
