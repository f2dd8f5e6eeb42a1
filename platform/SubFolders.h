// The sub-folders of a folder as the system's search lists them: the one
// lister behind the folder-list control, the wizard's program-group list and
// the search for the database server's folders. Each caller picks from it.
#pragma once

#include <string>
#include <vector>

namespace kv::win {

struct SubFolder {
  std::string name;
  bool hiddenOrSystem = false;
  // "." and "..": the search lists them in every folder but a drive's root.
  bool DotEntry() const { return name == "." || name == ".."; }
};

// Windows: the folder's entries that are folders, in the order the file
// system lists them, "." and ".." included as it lists them. The folder may
// end in a backslash; empty when it cannot be searched.
std::vector<SubFolder> ListSubFolders(const std::string& folder);

}  // namespace kv::win
