// What the machine holds where installations write, taken before the first
// run and after the last uninstall of an end-to-end test: every file and
// folder under the chosen folders, every key and value (type and data) below
// the chosen keys in the 32-bit view. Names are kept in lower case, as the
// system compares them. Wine's own keys, which it writes when a window first
// shows in a prefix, are always left out.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Win32Text.h"

namespace installer_exe {

struct MachineSnapshot {
  std::set<std::wstring> paths;
  // "hklm\<key>" or "hkcu\<key>", and "<key>;<value name>" = "<type>:<data>".
  std::map<std::wstring, std::wstring> registry;

  bool HasKey(const std::wstring& lowerKey) const { return registry.count(lowerKey) > 0; }
};

struct SnapshotScope {
  std::vector<std::filesystem::path> folders;
  std::vector<std::pair<HKEY, std::wstring>> keys;
  // What the test leaves out besides Wine's own keys, given a lower-case
  // path or key (without its root); what lies inside it is left out too.
  std::function<bool(const std::wstring& lower)> leftOut;
};

namespace snapshot_detail {

inline std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

inline bool LeftOut(const SnapshotScope& scope, const std::wstring& lower) {
  return (scope.leftOut && scope.leftOut(lower));
}

inline void WalkFolder(const SnapshotScope& scope, const std::filesystem::path& folder,
                       std::set<std::wstring>& paths) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::wstring path = Lower(it->path().wstring());
    if (LeftOut(scope, path)) {
      it.disable_recursion_pending();
      continue;
    }
    paths.insert(path);
  }
}

inline void WalkKey(const SnapshotScope& scope, HKEY root, const std::wstring& name,
                    std::map<std::wstring, std::wstring>& registry) {
  const std::wstring lower = Lower(name);
  // Wine's own keys.
  if (lower.rfind(L"software\\wine", 0) == 0 || LeftOut(scope, lower)) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const std::wstring named = (root == HKEY_LOCAL_MACHINE ? L"hklm\\" : L"hkcu\\") + lower;
  registry[named] = L"";
  // On the heap: the walk goes as deep as the registry does.
  std::vector<wchar_t> valueName(16384);
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(valueName.size()), dataLength = static_cast<DWORD>(data.size()), type = 0;
    const LONG result =
        RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) continue;
    registry[named + L";" + Lower(std::wstring(valueName.data(), nameLength))] =
        std::to_wstring(type) + L":" +
        std::wstring(reinterpret_cast<const wchar_t*>(data.data()), dataLength / sizeof(wchar_t));
  }
  std::vector<std::wstring> subKeys;
  wchar_t subKey[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, subKey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subKeys.emplace_back(subKey, length);
  }
  RegCloseKey(key);
  for (const std::wstring& sub : subKeys) WalkKey(scope, root, name + L"\\" + sub, registry);
}

}  // namespace snapshot_detail

inline MachineSnapshot TakeSnapshot(const SnapshotScope& scope) {
  MachineSnapshot snapshot;
  for (const auto& folder : scope.folders) snapshot_detail::WalkFolder(scope, folder, snapshot.paths);
  for (const auto& [root, key] : scope.keys) snapshot_detail::WalkKey(scope, root, key, snapshot.registry);
  return snapshot;
}

// What differs, one line each ("left", "gone", "changed"); empty when the
// two are the same.
inline std::string SnapshotDifferences(const MachineSnapshot& before, const MachineSnapshot& after) {
  std::wstring text;
  for (const auto& path : after.paths)
    if (!before.paths.count(path)) text += L"  left: " + path + L"\n";
  for (const auto& path : before.paths)
    if (!after.paths.count(path)) text += L"  gone: " + path + L"\n";
  for (const auto& [key, value] : after.registry) {
    const auto old = before.registry.find(key);
    if (old == before.registry.end()) text += L"  left: " + key + L" = " + value + L"\n";
    else if (old->second != value) text += L"  changed: " + key + L" = " + value + L"\n";
  }
  for (const auto& [key, value] : before.registry)
    if (!after.registry.count(key)) text += L"  gone: " + key + L"\n";
  return kv::win::Narrow(text);
}

}  // namespace installer_exe
