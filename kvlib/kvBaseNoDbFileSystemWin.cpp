// The Windows calls under the base library's file routines, each passed on
// as the system answers it; what the answers mean is decided above them.
#include <windows.h>

#include <share.h>

#include <algorithm>

#include "FilePath.h"
#include "SystemErrors.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {

namespace {

class WinFileCalls final : public FileSystemCalls {
 public:
  unsigned long Search(const std::string& pattern, std::vector<SearchEntry>& out) override {
    WIN32_FIND_DATAW data;
    win::UniqueFindHandle find(FindFirstFileW(win::Widen(pattern).c_str(), &data));
    if (!find) return GetLastError();
    do {
      out.push_back({win::Narrow(data.cFileName), data.dwFileAttributes});
    } while (FindNextFileW(find.Get(), &data));
    return GetLastError();
  }

  LastWriteRead LastWriteLocal(const std::string& path, delphi::DateTimeParts& local) override {
    win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return LastWriteRead::CannotOpen;
    FILETIME written, localTime;
    SYSTEMTIME parts;
    if (!GetFileTime(file.Get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &localTime) ||
        !FileTimeToSystemTime(&localTime, &parts)) {
      return LastWriteRead::NoTime;
    }
    local = {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond, parts.wMilliseconds};
    return LastWriteRead::Read;
  }

  bool Attributes(const std::string& path, std::uint32_t& attributes) override {
    const DWORD current = GetFileAttributesW(win::Widen(path).c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return false;
    attributes = current;
    return true;
  }

  void SetAttributes(const std::string& path, std::uint32_t attributes) override {
    SetFileAttributesW(win::Widen(path).c_str(), attributes);
  }

  unsigned long DeleteFileOnly(const std::string& path) override {
    return DeleteFileW(win::Widen(path).c_str()) ? 0 : GetLastError();
  }

  unsigned long RemoveEmptyFolder(const std::string& path) override {
    return RemoveDirectoryW(win::Widen(path).c_str()) ? 0 : GetLastError();
  }

  std::string ErrorText(unsigned long code) override { return sys::ErrorWords(code); }

  unsigned long ProgramFileName(char16_t* buffer, unsigned long size) override {
    std::wstring name(size, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), size);
    std::copy_n(name.begin(), std::min<DWORD>(n, size), buffer);
    return n;
  }

  paths::PathSystem& Paths() override { return paths::SystemPaths(); }
};

}  // namespace

FileSystemCalls& SystemFileCalls() {
  static WinFileCalls calls;
  return calls;
}

std::filesystem::path fsPath(std::string_view path) { return PathFromUtf8(path); }

UniqueFile openDenyingWriters(std::string_view fileName) {
  return UniqueFile(_wfsopen(fsPath(fileName).c_str(), L"rb", _SH_DENYWR));
}

}  // namespace kv::kvlib
