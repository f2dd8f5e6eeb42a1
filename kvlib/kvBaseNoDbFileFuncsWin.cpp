// The Windows half of the base library's file routines: the system's folder
// search, file times and identities, program path, deletes and copies.
#include <windows.h>

#include <share.h>

#include "FileCopy.h"
#include "FilePath.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {

namespace detail {

bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out) {
  WIN32_FIND_DATAW data;
  // The pattern is the folder (ending in "\") followed by the mask.
  win::UniqueFindHandle find(FindFirstFileW(win::Widen(folder + mask).c_str(), &data));
  if (!find) {
    const DWORD err = GetLastError();
    // A search that matched nothing is an empty answer, not a failure.
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES;
  }
  // The entries include "." and "..", so callers skip them by name.
  do {
    FoundEntry e;
    e.name = win::Narrow(data.cFileName);
    e.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    e.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    e.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.push_back(std::move(e));
  } while (FindNextFileW(find.Get(), &data));
  // FindNextFileW stops on any error. Only ERROR_NO_MORE_FILES means the whole folder was listed.
  return GetLastError() == ERROR_NO_MORE_FILES;
}

int packedLastWrite(std::string_view fn, std::uint32_t& dos) {
  // Sharing read and write lets the time be read while another program has the file open for
  // writing.
  win::UniqueFileHandle file(CreateFileW(win::Widen(fn).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  FILETIME written, local;
  WORD date = 0, time = 0;
  if (!GetFileTime(file.Get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time)) {
    return 2;
  }
  dos = (static_cast<std::uint32_t>(date) << 16) | time;
  return 1;
}

bool sameFolder(const std::string& a, const std::string& b) {
  const auto identity = [](const std::string& dir, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 reads only metadata. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder as a
    // handle.
    win::UniqueFileHandle h(CreateFileW(win::Widen(dir).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h && GetFileInformationByHandle(h.Get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  // Volume serial and file index together identify one object, so two spellings of the same folder
  // compare equal.
  return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

void clearAttributesAndDelete(std::string_view fn) {
  const std::wstring w = win::Widen(fn);
  // FILE_ATTRIBUTE_NORMAL clears read-only, hidden and system together. Neither call's failure is
  // reported.
  SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(w.c_str());
}

namespace {

// Takes the read-only attribute off, so that what a user may delete goes.
void clearReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // Only the read-only bit is taken off. The other attributes are kept.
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

bool copyOneFile(const std::string& from, const std::string& to) {
  return !files::CopyFileChecked(from, to, files::SystemFileCopy());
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
    // When the name is cut at the end of the buffer, GetModuleFileNameW answers the buffer's size,
    // so the loop doubles the buffer and reads again.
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

bool SameFullFileName(std::string_view a, std::string_view b) {
  const auto full = [](std::string_view name) {
    const std::wstring w = win::Widen(name);
    // A size of 0 asks for the length needed, terminator included. If that fails, the text as
    // given is compared.
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring out(n, L'\0');
    const DWORD written = GetFullPathNameW(w.c_str(), n, out.data(), nullptr);
    // On success the second call returns the length without the terminator, which is below n. Any
    // other answer leaves an empty text.
    out.resize(written < n ? written : 0);
    return out;
  };
  const std::wstring x = full(a), y = full(b);
  // TRUE makes the ordinal comparison ignore case.
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace kv::kvlib
