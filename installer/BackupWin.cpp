/*
 * Backs the backup reader on Windows. FileAge reads a file's time stamp. SetDosTime turns a packed
 * DOS date-time, taken as local time, into UTC and writes it as the file's last-write time.
 * UseStandardDialogs binds the reader's two dialog callbacks to language message boxes.
 */
#include "BackupWin.h"

#include <windows.h>

#include "MessDlgs.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

// The language whose dialog texts are the standard English ones.
constexpr int kEnglish = 1;

}  // namespace

int32_t WinBackupFileSystem::FileAge(const std::string& path) {
  // A missing path or a directory gives -1 without reading any time stamp.
  if (!IsFile(path)) return -1;
  return GetFileTimeStamp(path);
}

bool WinBackupFileSystem::SetDosTime(const std::string& path, int32_t dos) {
  // The high 16 bits hold the DOS date and the low 16 bits the time; the cast keeps a negative
  // int32 from sign-extending when shifted.
  const auto bits = static_cast<uint32_t>(dos);
  FILETIME local{};
  FILETIME utc{};
  if (!DosDateTimeToFileTime(static_cast<WORD>(bits >> 16), static_cast<WORD>(bits & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return false;
  }
  // Only write-attributes access is asked for, and reads and writes stay shared, so other open
  // handles on the file do not block the call.
  const win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // Creation and access times are passed as null and stay untouched; only the last-write time
  // changes.
  return SetFileTime(file.Get(), nullptr, nullptr, &utc) != FALSE;
}

BackupFileSystem& WindowsBackupFileSystem() {
  // Created on the first call and shared by every later caller.
  static WinBackupFileSystem instance;
  return instance;
}

void UseStandardDialogs(TBackupFile& backup) {
  backup.ShowErrorDialog = [](const std::string& text) {
    LangMessageDlg(text, mtError, {mbOK}, 0, kEnglish);
  };
  backup.AskOkCancelDialog = [](const std::string& text) {
    return LangMessageDlg(text, mtInformation, {mbOK, mbCancel}, 0, kEnglish) == forms::mrOk;
  };
}

}  // namespace kv::installer
