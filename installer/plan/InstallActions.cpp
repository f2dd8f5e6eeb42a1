/*
 * Keeps the run's action list and works out which folders making a directory adds. push_back hands
 * an action to the recorder before storing it, so a failed recording throws and the action is left
 * out. MissingFolders walks a path upward to its root; the two Record functions turn its answer
 * into Make Dir actions, either before the folders are made or afterwards for those that now
 * exist.
 */
#include "InstallActions.h"

#include <algorithm>

namespace kv::installer {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the path's first folder below its root starts: after "C:\" or
// "\\server\share\"; npos when nothing follows the root.
std::size_t FirstFolderStart(const std::string& path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i) {
      // A share path needs two more separators: in \\server\share\data the first folder starts
      // after the one that ends "share".
      if (IsSeparator(path[i]) && ++separators == 2) return i + 1;
    }
    return std::string::npos;
  }
  // "C:\x" gives 3; a drive-relative "C:x" gives 2.
  if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
  // A rooted "\x" gives 1; a relative path has no root, so its first part is a folder from
  // position 0.
  return IsSeparator(path.empty() ? ' ' : path[0]) ? 1 : 0;
}

}  // namespace

void InstallActionList::push_back(TInstallLogRecord action) {
  if (recorder_) {
    if (auto failure = recorder_(action)) throw ActionNotRecorded(*failure);
  }
  actions_.push_back(std::move(action));
}

std::vector<std::string> MissingFolders(const std::string& folder,
                                        const std::function<bool(const std::string&)>& folderExists) {
  std::string path = folder;
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  const std::size_t first = FirstFolderStart(path);
  std::vector<std::string> missing;
  // The walk stops at the first ancestor that exists; its parents are never asked.
  while (first != std::string::npos && path.size() > first && !folderExists(path)) {
    missing.push_back(path);
    std::size_t slash = path.size();
    while (slash > first && !IsSeparator(path[slash - 1])) --slash;
    // With first = 3 and both "C:\A" and "C:\A\B" missing, "C:\A\B" is pushed and cut to "C:\A",
    // which is pushed; then the scan reaches 3 and ends.
    if (slash <= first) break;
    path.resize(slash - 1);
    while (path.size() > first && IsSeparator(path.back())) path.pop_back();
  }
  // Reversed so the outermost folder comes first.
  std::reverse(missing.begin(), missing.end());
  return missing;
}

void RecordFoldersToMake(const std::vector<std::string>& missing, InstallActionList& actions) {
  for (const auto& folder : missing) actions.push_back({InstallActionKind::MakeDir, folder});
}

void RecordMadeFolders(const std::vector<std::string>& missing,
                       const std::function<bool(const std::string&)>& folderExists, InstallActionList& actions) {
  for (const auto& folder : missing) {
    if (folderExists(folder)) actions.push_back({InstallActionKind::MakeDir, folder});
  }
}

}  // namespace kv::installer
