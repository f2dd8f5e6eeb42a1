// The file system's answers about a path on this machine: the full path from
// GetFullPathName, long names from GetLongPathName (for the longest part that
// exists), and the identity from the open file's information.
#include <windows.h>

#include "PathIdentity.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::paths {

namespace {

std::wstring FullPath(const std::wstring& path) {
  // Doubled separators are one (a UNC path keeps its leading pair).
  std::wstring single;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool separator = path[i] == L'\\' || path[i] == L'/';
    if (separator && i > 1 && !single.empty() && single.back() == L'\\') continue;
    single.push_back(separator ? L'\\' : path[i]);
  }
  const DWORD size = GetFullPathNameW(single.c_str(), 0, nullptr, nullptr);
  if (size == 0) return single;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(single.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return single;
  full.resize(length);
  return full;
}

std::optional<std::wstring> LongPath(const std::wstring& path) {
  const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring longPath(size, L'\0');
  const DWORD length = GetLongPathNameW(path.c_str(), longPath.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  longPath.resize(length);
  return longPath;
}

class WinPathSystem : public PathSystem {
 public:
  std::string FullLongPath(const std::string& path) override {
    const std::wstring full = FullPath(win::Widen(path));
    // The longest leading part that exists takes its long names; the parts
    // after it do not exist and have no other name.
    std::wstring head = full;
    std::wstring tail;
    while (!head.empty()) {
      if (const auto longHead = LongPath(head)) return win::Narrow(*longHead + tail);
      const std::size_t slash = head.find_last_of(L'\\');
      if (slash == std::wstring::npos || slash == 0) break;
      tail = head.substr(slash) + tail;
      head.resize(slash);
    }
    return win::Narrow(full);
  }
  std::optional<FileIdentity> Identity(const std::string& path) override {
    // No access asked: reading the identity needs none, and a file that is
    // open elsewhere still answers. Backup semantics open folders too.
    win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
};

}  // namespace

PathSystem& SystemPaths() {
  static WinPathSystem system;
  return system;
}

}  // namespace kv::paths
