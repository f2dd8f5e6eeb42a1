#include "kvBaseNoDbFileFuncs.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "TextEncoding.h"

#ifdef _WIN32
#include <windows.h>

#include "Win32Handles.h"
#include "Win32Text.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#endif

namespace kv::kvlib {
namespace {

namespace fs = std::filesystem;

// One entry of a folder search.
struct FoundEntry {
  std::string name;
  bool directory = false;
  bool hidden = false;
  bool system = false;
};

// The system's search of `folder` (ending in "\") for `mask`. False when the
// search failed for another reason than finding nothing; the entries found
// until then are kept.
bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out);

// Both texts name one and the same existing folder, however spelt.
bool sameFolder(const std::string& a, const std::string& b);

// The file's last write as a packed local DOS date and time: 0 when the file
// cannot be opened, 1 when packed into `dos`, 2 when its time cannot be read
// or packed.
int packedLastWrite(std::string_view fn, std::uint32_t& dos);

delphi::DateTime todayAtMidnight(delphi::DateTime (*now)()) {
  const delphi::DateTime t = now();
  return t >= 0 ? static_cast<double>(static_cast<long long>(t)) : -static_cast<double>(static_cast<long long>(-t));
}

#ifdef _WIN32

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
    out.push_back(std::move(e));
  } while (FindNextFileW(find.Get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

int packedLastWrite(std::string_view fn, std::uint32_t& dos) {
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

bool copyOneFile(const std::string& from, const std::string& to) {
  return CopyFileW(win::Widen(from).c_str(), win::Widen(to).c_str(), FALSE) != 0;
}

#else  // the portable twin, for the native build and its tests

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// "*" any run, "?" one character, ASCII case-insensitive; "*.*" is everything.
bool wildcardMatch(std::string_view mask, std::string_view name) {
  if (mask == "*.*") return true;
  size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(fsPath(folder), ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!wildcardMatch(mask, name)) continue;
    FoundEntry e;
    e.name = name;
    std::error_code typeError;
    e.directory = it->is_directory(typeError);
    e.hidden = name.starts_with('.');
    out.push_back(std::move(e));
  }
  return !ec;
}

int packedLastWrite(std::string_view fn, std::uint32_t& dos) {
  const fs::path p = fsPath(fn);
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::access(p.c_str(), R_OK) != 0) return 0;
  std::tm local{};
  if (!localtime_r(&st.st_mtime, &local)) return 2;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return 2;
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                             (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                             static_cast<std::uint32_t>(local.tm_mday);
  const std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                             (static_cast<std::uint32_t>(local.tm_min) << 5) |
                             static_cast<std::uint32_t>(local.tm_sec / 2);
  dos = (date << 16) | time;
  return 1;
}

bool sameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(fsPath(a), fsPath(b), ec);
}

void clearAttributesAndDelete(std::string_view fn) {
  std::error_code ec;
  fs::permissions(fsPath(fn), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove(fsPath(fn), ec);
}

bool copyOneFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::copy_file(fsPath(from), fsPath(to), fs::copy_options::overwrite_existing, ec)) return false;
  const auto written = fs::last_write_time(fsPath(from), ec);
  if (!ec) fs::last_write_time(fsPath(to), written, ec);
  return true;
}

#endif

// `text` with the first case-insensitive occurrence of `what` replaced.
std::string replaceFirstNoCase(const std::string& text, const std::string& what, const std::string& with) {
  const size_t p = text::AsciiUpper(text).find(text::AsciiUpper(what));
  if (what.empty() || p == std::string::npos) return text;
  return text.substr(0, p) + with + text.substr(p + what.size());
}

}  // namespace

fs::path fsPath(std::string_view path) {
  std::u8string u8(path.begin(), path.end());
#ifndef _WIN32
  std::replace(u8.begin(), u8.end(), u8'\\', u8'/');
#endif
  return fs::path(u8);
}

bool isPathDelimiter(char c) {
#ifdef _WIN32
  return c == '\\';
#else
  return c == '\\' || c == '/';
#endif
}

std::string programPath() {
#ifdef _WIN32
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
#else
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
#endif
}

std::string programFolder() {
  const std::string exe = programPath();
  size_t p = exe.size();
  while (p > 0 && !isPathDelimiter(exe[p - 1])) --p;
  return exe.substr(0, p > 0 ? p - 1 : 0) + "\\";
}

bool ForceDirectories(std::string_view dir) {
  std::string d = trimControls(dir);
  while (d.size() > 1 && isPathDelimiter(d.back())) d.pop_back();
  if (d.empty()) return false;
  std::error_code ec;
  fs::create_directories(fsPath(d), ec);
  return DirectoryExists(d);
}

std::string ExtractFilePath(std::string_view fileName) {
  size_t p = fileName.size();
  while (p > 0 && !isPathDelimiter(fileName[p - 1]) && fileName[p - 1] != ':') --p;
  return std::string(fileName.substr(0, p));
}

bool FileExists(std::string_view fn) {
  std::error_code ec;
  const auto st = fs::status(fsPath(fn), ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(std::string_view dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  return fs::is_directory(fsPath(dir), ec);
}

#ifdef _WIN32

bool SameFullFileName(std::string_view a, std::string_view b) {
  const auto full = [](std::string_view name) {
    const std::wstring w = win::Widen(name);
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring out(n, L'\0');
    const DWORD written = GetFullPathNameW(w.c_str(), n, out.data(), nullptr);
    out.resize(written < n ? written : 0);
    return out;
  };
  const std::wstring x = full(a), y = full(b);
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

namespace {

void noteFailure(std::string& error, const std::wstring& path) {
  const DWORD code = GetLastError();
  if (error.empty()) error = win::Narrow(path) + ": " + win::ErrorText(code);
}

void deleteFolderContents(const std::wstring& folder, std::string& error) {
  WIN32_FIND_DATAW data;
  win::UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) deleteFolderContents(path, error);
      if (!RemoveDirectoryW(path.c_str())) noteFailure(error, path);
    } else if (!DeleteFileW(path.c_str())) {
      noteFailure(error, path);
    }
  } while (FindNextFileW(find.Get(), &data));
}

}  // namespace

bool DeleteFolderTree(std::string_view dir, std::string& error) {
  error.clear();
  std::wstring root = win::Widen(dir);
  while (root.size() > 3 && root.back() == L'\\') root.pop_back();
  if (!DirectoryExists(dir)) return true;
  deleteFolderContents(root, error);
  if (!RemoveDirectoryW(root.c_str())) noteFailure(error, root);
  return !DirectoryExists(dir);
}

#else

bool SameFullFileName(std::string_view a, std::string_view b) {
  std::error_code ec;
  const auto full = [&ec](std::string_view name) {
    return fs::absolute(fsPath(name), ec).lexically_normal().string();
  };
  return text::EqualsNoCase(full(a), full(b));
}

bool DeleteFolderTree(std::string_view dir, std::string& error) {
  error.clear();
  std::error_code ec;
  fs::remove_all(fsPath(dir), ec);
  if (ec) error = std::string(dir) + ": " + ec.message();
  return !DirectoryExists(dir);
}

#endif

delphi::DateTime GetFileDate(std::string_view FileName, delphi::DateTime (*now)()) {
  std::uint32_t dos = 0;
  switch (packedLastWrite(FileName, dos)) {
    case 0:
      return 0;
    case 1: {
      delphi::DateTime value = 0;
      if (delphi::TryDosDateTimeToDateTime(dos, value)) return value;
      return todayAtMidnight(now);
    }
    default:
      return todayAtMidnight(now);
  }
}

std::int64_t GetInt64FileSize(std::string_view FileName) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(fsPath(FileName), ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

bool EraseFile(std::string_view fn) {
  if (FileExists(fn)) clearAttributesAndDelete(fn);
  return true;
}

std::string aktualisMappaFeloldasa(std::string_view str) {
  std::string s = trimControls(str);
  if (s.empty()) return s;
  if (s.back() != '\\') s += '\\';
  if (s.starts_with(".\\")) s = programFolder() + s.substr(2);
  return s;
}

std::string CsakFileNev(std::string_view FullName, bool OnlyName, bool HideExtension) {
  std::string result(FullName);
  if (OnlyName) result.erase(0, ExtractFilePath(result).size());
  if (HideExtension) {
    size_t p = result.size();
    while (p > 0 && !isPathDelimiter(result[p - 1]) && result[p - 1] != ':' && result[p - 1] != '.') --p;
    if (p > 0 && result[p - 1] == '.') result.erase(p - 1);
  }
  return result;
}

bool fileKereses(std::string_view utvonal, std::string_view fajlnev, TStrings& adatokhelye,
                 bool CsakFajlnevetAdjonVissza, bool HideExtension) {
  adatokhelye.clear();
  std::string folder = trimControls(utvonal);
  const std::string mask = trimControls(fajlnev);
  // An empty folder would search the current drive's root.
  if (folder.empty()) return false;
  if (folder.back() != '\\') folder += '\\';
  if (!DirectoryExists(folder) || mask.empty()) return true;
  try {
    std::vector<FoundEntry> entries;
    const bool complete = searchFolder(folder, mask, entries);
    for (const FoundEntry& e : entries) {
      if (e.directory || e.hidden) continue;
      adatokhelye.push_back(CsakFileNev(folder + e.name, CsakFajlnevetAdjonVissza, HideExtension));
    }
    return complete;
  } catch (...) {
    return false;
  }
}

bool MappaKereses(std::string_view utvonal, std::string_view searchMask, TStrings& adatokhelye,
                  bool CsakFajlnevetAdjonVissza, bool rekurziv) {
  const std::string trimmed = trimControls(utvonal);
  // A blank folder would become "\", the root of the current drive.
  if (trimmed.empty()) return true;
  const std::string folder = Legyenavege("\\", trimmed);
  const std::string mask = trimControls(searchMask);
  if (!DirectoryExists(folder) || mask.empty()) return true;
  // The search names the folder itself: the process's current folder is
  // shared by every thread and is left alone.
  try {
    std::vector<FoundEntry> entries;
    bool result = searchFolder(folder, mask, entries);
    for (const FoundEntry& e : entries) {
      if (!e.directory || e.hidden || e.system || e.name == "." || e.name == "..") continue;
      adatokhelye.push_back(CsakFajlnevetAdjonVissza ? e.name : folder + e.name);
      // A sub-tree that could not be listed is a failure of the whole search:
      // a tree copy must not report success over folders it never saw.
      if (rekurziv && !MappaKereses(folder + e.name, mask, adatokhelye, CsakFajlnevetAdjonVissza, true)) {
        result = false;
      }
    }
    return result;
  } catch (...) {
    return false;
  }
}

bool CopyFolder(std::string_view Source, std::string_view Dest, TkvFileOwerWriteMode OverWrite) {
  try {
    const std::string dest = aktualisMappaFeloldasa(Dest);
    if (!DirectoryExists(Source)) return true;
    if (!ForceDirectories(dest)) return false;
    // A folder copied onto itself already holds its files; replacing them
    // would erase each one before copying it from itself.
    if (sameFolder(std::string(Source), dest)) return true;

    TStrings files;
    bool result = fileKereses(Source, "*.*", files, false, false);
    for (const std::string& source : files) {
      const std::string target = dest + CsakFileNev(source, true, false);
      if (FileExists(target)) {
        const bool replace = OverWrite == owALWAYS ||
                             (OverWrite == owByDate && GetFileDate(source) > GetFileDate(target));
        if (!replace) continue;
        EraseFile(target);
        // The rule asked for the newer file; an old one left in place is a
        // failed copy, not a kept file.
        if (FileExists(target)) {
          result = false;
          continue;
        }
      }
      if (!copyOneFile(source, target)) result = false;
    }
    return result;
  } catch (...) {
    return false;
  }
}

bool CopyFolderFullContent(std::string_view SourceDir, std::string_view DestDir,
                           TkvFileOwerWriteMode OverWriteMode) {
  try {
    const std::string source = aktualisMappaFeloldasa(SourceDir);
    const std::string dest = aktualisMappaFeloldasa(DestDir);
    bool result = CopyFolder(source, dest, OverWriteMode);

    TStrings folders;
    if (!MappaKereses(source, "*.*", folders, false, true)) result = false;
    // Case-insensitive order puts every parent before its children.
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
      return text::AsciiUpper(a) < text::AsciiUpper(b);
    });
    for (const std::string& folder : folders) {
      if (!CopyFolder(folder, replaceFirstNoCase(folder, source, dest), OverWriteMode)) result = false;
    }
    return result;
  } catch (...) {
    return false;
  }
}

}  // namespace kv::kvlib
