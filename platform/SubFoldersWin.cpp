/*
 * Lists a folder's sub-folder entries by a FindFirstFileW/FindNextFileW search on "<folder>\*",
 * flagging hidden or system ones.
 */
#include "SubFolders.h"

#include <windows.h>

#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::win {

std::vector<SubFolder> ListSubFolders(const std::string& folder) {
  std::vector<SubFolder> found;
  const std::string pattern = (!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") + "*";
  WIN32_FIND_DATAW data{};
  const UniqueFindHandle find(FindFirstFileW(Widen(pattern).c_str(), &data));
  if (!find) return found;
  do {
    // In a do-while, continue still reaches FindNextFileW, so a skipped file does not end the
    // search.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const bool hiddenOrSystem = (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    found.push_back({Narrow(data.cFileName), hiddenOrSystem});
  } while (FindNextFileW(find.Get(), &data));
  return found;
}

}  // namespace kv::win
