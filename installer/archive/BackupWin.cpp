/*
 * Replaces the two time operations with Win32 calls. SetDosTime converts with
 * DosDateTimeToFileTime and LocalFileTimeToFileTime, then sets only the last-write time. FileAge
 * reads the time through GetFileTimeStamp.
 */
#include "BackupWin.h"

#include <windows.h>

#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {

int32_t WinBackupFileSystem::FileAge(const std::string& path) {
  // Folders and missing paths give -1 before any time is read.
  if (!IsFile(path)) return -1;
  return GetFileTimeStamp(path);
}

bool WinBackupFileSystem::SetDosTime(const std::string& path, int32_t dos) {
  const auto bits = static_cast<uint32_t>(dos);
  FILETIME local{};
  FILETIME utc{};
  if (!DosDateTimeToFileTime(static_cast<WORD>(bits >> 16), static_cast<WORD>(bits & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return false;
  }
  const win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // Null creation and access times leave those times unchanged.
  return SetFileTime(file.Get(), nullptr, nullptr, &utc) != FALSE;
}

BackupFileSystem& WindowsBackupFileSystem() {
  static WinBackupFileSystem instance;
  return instance;
}

}  // namespace kv::installer
