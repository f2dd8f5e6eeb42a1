// The Windows half of DriveInfo: the disk-space, volume and network queries.
#include <windows.h>

#include "DriveInfo.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

using DiskFreeSpaceEx = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
using ConnectionQuery = DWORD(WINAPI*)(LPCWSTR, LPWSTR, LPDWORD);

// With load set, LoadLibraryW loads the module, and nothing here frees it. Otherwise
// GetModuleHandleW finds the module only if it is already loaded. A missing module or a missing
// export gives nullptr, and the result is cast through void* to the function type.
template <class Fn>
Fn SystemFunction(const wchar_t* module, const char* name, bool load) {
  HMODULE m = load ? LoadLibraryW(module) : GetModuleHandleW(module);
  return m == nullptr ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

DriveSpace QuerySpace(const std::string& root) {
  const std::wstring wide = win::Widen(root);
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  // The result of this call is not checked. On failure the counts stay 0, so the cluster path then
  // reports 0 total and 0 free bytes rather than -1.
  GetDiskFreeSpaceW(wide.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                    &totalClusters);
  // Systems without the 64-bit query only have the cluster figures.
  static const auto query = SystemFunction<DiskFreeSpaceEx>(L"kernel32.dll", "GetDiskFreeSpaceExW", false);
  if (query == nullptr)
    return DriveSpaceFromClusters(sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
  DriveSpace space;
  ULARGE_INTEGER available{}, total{}, totalFree{};
  // If the query fails, both fields keep -1. Free is the caller's available bytes (first
  // out-parameter), not the disk's total free bytes.
  if (query(wide.c_str(), &available, &total, &totalFree)) {
    space.Total = static_cast<std::int64_t>(total.QuadPart);
    space.Free = static_cast<std::int64_t>(available.QuadPart);
  }
  return space;
}

}  // namespace

DriveSpace GetDriveSpace(char letter) { return QuerySpace(std::string(1, letter) + ":\\"); }

DriveSpace GetPathDiskSpace(const std::string& root) { return QuerySpace(root); }

std::int64_t GetDiskSpace(char letter, bool free) {
  const DriveSpace space = GetDriveSpace(letter);
  return free ? space.Free : space.Total;
}

std::string GetVolumeLabel(const std::string& root) {
  // 100 characters, so a label of at most 99 characters plus its terminating null fits.
  wchar_t label[100] = {};
  if (!GetVolumeInformationW(win::Widen(root).c_str(), label, 100, nullptr, nullptr, nullptr,
                             nullptr, 0))
    return std::string();
  return win::Narrow(label);
}

std::optional<std::string> SystemRemoteName(char letter) {
  // The network provider's library is loaded only when a remote name is asked for.
  static const auto query = SystemFunction<ConnectionQuery>(L"mpr.dll", "WNetGetConnectionW", true);
  if (query == nullptr) return std::nullopt;
  const std::wstring local = win::Widen(std::string(1, letter) + ":");
  // The buffer is one character larger than the size passed. Any result other than NO_ERROR, such
  // as a letter that is not a network connection, gives nullopt.
  wchar_t remote[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  if (query(local.c_str(), remote, &size) != NO_ERROR) return std::nullopt;
  return win::Narrow(remote);
}

std::string GetDriveRemoteName(char letter) { return GetDriveRemoteName(letter, &SystemRemoteName); }

std::string GetDriveRemoteName(char letter, const RemoteNameLookup& lookup) {
  return RemoteNameOrLabel(letter, lookup(letter), &GetVolumeLabel);
}

}  // namespace kv::installer
