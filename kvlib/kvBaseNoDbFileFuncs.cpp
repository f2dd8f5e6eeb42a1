#include "kvBaseNoDbFileFuncs.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "FileCopy.h"
#include "PathIdentity.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {
namespace {

namespace fs = std::filesystem;

using detail::FoundEntry;

delphi::DateTime todayAtMidnight(delphi::DateTime (*now)()) {
  const delphi::DateTime t = now();
  return t >= 0 ? static_cast<double>(static_cast<long long>(t)) : -static_cast<double>(static_cast<long long>(-t));
}

// `text` with the first case-insensitive occurrence of `what` replaced.
std::string replaceFirstNoCase(const std::string& text, const std::string& what, const std::string& with) {
  const size_t p = text::AsciiUpper(text).find(text::AsciiUpper(what));
  if (what.empty() || p == std::string::npos) return text;
  return text.substr(0, p) + with + text.substr(p + what.size());
}

}  // namespace

bool isPathDelimiter(char c) { return c == '\\'; }

std::string programPath(FileSystemCalls& system) {
  // The first buffer holds the usual path; a longer one (a deep folder, the
  // "\\?\" form) is read again into a buffer twice as large, up to the
  // longest path the system has.
  constexpr unsigned long kFirstSize = 260;
  constexpr unsigned long kLongestPath = 32768;
  std::u16string buffer(kFirstSize, u'\0');
  for (;;) {
    const unsigned long n = system.ProgramFileName(buffer.data(), static_cast<unsigned long>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return text::Utf16ToUtf8(buffer);
    }
    if (buffer.size() >= kLongestPath) return {};
    buffer.resize(buffer.size() * 2);
  }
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

delphi::DateTime GetFileDate(std::string_view FileName, delphi::DateTime (*now)(), FileSystemCalls& system) {
  // The time as a packed DOS date and time holds it (to the even second),
  // the way the other side of every comparison stores it.
  delphi::DateTimeParts local;
  switch (system.LastWriteLocal(std::string(FileName), local)) {
    case LastWriteRead::CannotOpen:
      return 0;
    case LastWriteRead::Read: {
      std::uint32_t dos = 0;
      delphi::DateTime value = 0;
      if (delphi::TryPackDosDateTime(local, dos) && delphi::TryDosDateTimeToDateTime(dos, value)) return value;
      return todayAtMidnight(now);
    }
    case LastWriteRead::NoTime:
      break;
  }
  return todayAtMidnight(now);
}

std::int64_t GetInt64FileSize(std::string_view FileName) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(fsPath(FileName), ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

bool EraseFile(std::string_view fn) {
  if (FileExists(fn)) detail::deleteOneFile(std::string(fn), SystemFileCalls());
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
    const bool complete = detail::searchFolder(folder, mask, entries, SystemFileCalls());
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
    bool result = detail::searchFolder(folder, mask, entries, SystemFileCalls());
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

namespace detail {

bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out,
                  FileSystemCalls& system) {
  std::vector<SearchEntry> found;
  const unsigned long end = system.Search(folder + mask, found);
  for (SearchEntry& entry : found) {
    FoundEntry e;
    e.name = std::move(entry.name);
    e.directory = (entry.attributes & attributes::Directory) != 0;
    e.hidden = (entry.attributes & attributes::Hidden) != 0;
    e.system = (entry.attributes & attributes::System) != 0;
    e.link = (entry.attributes & attributes::ReparsePoint) != 0;
    out.push_back(std::move(e));
  }
  // Nothing matching the mask is an empty answer, not a failure.
  return end == kErrorNoMoreFiles || end == kErrorFileNotFound;
}

namespace {

// Takes the read-only attribute off, so that what a user may delete goes.
void clearReadOnly(const std::string& path, FileSystemCalls& system) {
  std::uint32_t current = 0;
  if (system.Attributes(path, current) && (current & attributes::ReadOnly)) {
    system.SetAttributes(path, current & ~attributes::ReadOnly);
  }
}

std::string failureText(unsigned long code, FileSystemCalls& system) {
  return code == 0 ? std::string() : system.ErrorText(code);
}

}  // namespace

std::string deleteOneFile(const std::string& path, FileSystemCalls& system) {
  clearReadOnly(path, system);
  return failureText(system.DeleteFileOnly(path), system);
}

std::string removeOneFolder(const std::string& path, FileSystemCalls& system) {
  clearReadOnly(path, system);
  return failureText(system.RemoveEmptyFolder(path), system);
}

}  // namespace detail

namespace {

// Keeps the first failure of a folder tree's removal.
void noteFailure(std::string& error, const std::string& path, const std::string& reason) {
  if (!reason.empty() && error.empty()) error = path + ": " + reason;
}

void deleteFolderContents(const std::string& folder, std::string& error, FileSystemCalls& system) {
  std::vector<detail::FoundEntry> entries;
  detail::searchFolder(folder + "\\", "*", entries, system);
  for (const detail::FoundEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = folder + "\\" + entry.name;
    if (entry.directory) {
      // A linked folder goes as the link: what it points at is another's.
      if (!entry.link) deleteFolderContents(path, error, system);
      noteFailure(error, path, detail::removeOneFolder(path, system));
    } else {
      noteFailure(error, path, detail::deleteOneFile(path, system));
    }
  }
}

}  // namespace

bool DeleteFolderTree(std::string_view dir, std::string& error) {
  error.clear();
  std::string root(dir);
  while (root.size() > 3 && isPathDelimiter(root.back())) root.pop_back();
  if (!DirectoryExists(dir)) return true;
  FileSystemCalls& system = SystemFileCalls();
  deleteFolderContents(root, error, system);
  noteFailure(error, root, detail::removeOneFolder(root, system));
  return !DirectoryExists(dir);
}

bool SameFullFileName(std::string_view a, std::string_view b, FileSystemCalls& system) {
  return paths::SameFile(std::string(a), std::string(b), system.Paths());
}

bool CopyOneFile(const std::string& from, const std::string& to) {
  return !files::CopyFileChecked(from, to, files::SystemFileCopy());
}

bool CopyFolder(std::string_view Source, std::string_view Dest, TkvFileOwerWriteMode OverWrite) {
  try {
    const std::string dest = aktualisMappaFeloldasa(Dest);
    if (!DirectoryExists(Source)) return true;
    if (!ForceDirectories(dest)) return false;
    // A folder copied onto itself already holds its files; replacing them
    // would erase each one before copying it from itself.
    if (paths::SameFile(std::string(Source), dest, SystemFileCalls().Paths())) return true;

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
      if (!CopyOneFile(source, target)) result = false;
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
