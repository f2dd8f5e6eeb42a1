// The Windows half of the base library's file routines: the system's folder
// search, file times and identities, program path, deletes and copies.
#include <windows.h>

#include <share.h>

#include "FilePath.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {

namespace detail {

bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out) {
  WIN32_FIND_DATAW data;
  win::UniqueFindHandle find(FindFirstFileW(win::Widen(folder + mask).c_str(), &data));
  if (!find) {
    const DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES;
  }
  do {
    FoundEntry e;
    e.name = win::Narrow(data.cFileName);
    e.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    e.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    e.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.push_back(std::move(e));
  } while (FindNextFileW(find.Get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

int lastWriteLocal(std::string_view fn, delphi::DateTimeParts& local) {
  win::UniqueFileHandle file(CreateFileW(win::Widen(fn).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  FILETIME written, localTime;
  SYSTEMTIME parts;
  if (!GetFileTime(file.Get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &localTime) ||
      !FileTimeToSystemTime(&localTime, &parts)) {
    return 2;
  }
  local = {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond, parts.wMilliseconds};
  return 1;
}

std::string fullPathName(std::string_view name) {
  const std::wstring wide = win::Widen(name);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::string(name);
  std::wstring out(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, out.data(), nullptr);
  if (written == 0 || written >= n) return std::string(name);
  out.resize(written);
  return win::Narrow(out);
}

bool sameFolder(const std::string& a, const std::string& b) {
  const auto identity = [](const std::string& dir, BY_HANDLE_FILE_INFORMATION& info) {
    win::UniqueFileHandle h(CreateFileW(win::Widen(dir).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h && GetFileInformationByHandle(h.Get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

void clearAttributesAndDelete(std::string_view fn) {
  const std::wstring w = win::Widen(fn);
  SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(w.c_str());
}

namespace {

// Takes the read-only attribute off, so that what a user may delete goes.
void clearReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

}  // namespace

std::string deleteOneFile(const std::string& path) {
  const std::wstring wide = win::Widen(path);
  clearReadOnly(wide);
  return DeleteFileW(wide.c_str()) ? std::string() : win::ErrorText(GetLastError());
}

std::string removeOneFolder(const std::string& path) {
  const std::wstring wide = win::Widen(path);
  clearReadOnly(wide);
  return RemoveDirectoryW(wide.c_str()) ? std::string() : win::ErrorText(GetLastError());
}

}  // namespace detail

std::filesystem::path fsPath(std::string_view path) { return PathFromUtf8(path); }

UniqueFile openDenyingWriters(std::string_view fileName) {
  return UniqueFile(_wfsopen(fsPath(fileName).c_str(), L"rb", _SH_DENYWR));
}

bool isPathDelimiter(char c) { return c == '\\'; }

std::string programPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return win::Narrow(buffer);
}

}  // namespace kv::kvlib
