// The host's stand-ins for the Windows calls under the base library's file
// routines, for the native build and its sanitizer runs: the C++ library and
// POSIX calls answering as the system would. "\" separates folders here too,
// so tests use Windows path texts; a hidden entry is one whose name begins
// with "."; a file without write permission is read-only; a symbolic link is
// a reparse point. Error codes are errno values, but for the search's own
// answers (the end of a search, a folder that is not there).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "SystemErrors.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {

namespace fs = std::filesystem;

namespace {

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

unsigned long codeOf(const std::error_code& ec) { return ec ? static_cast<unsigned long>(ec.value()) : 0; }

// The path with "/" between folders, as the host takes it, and back.
std::string hostText(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class HostPaths final : public paths::PathSystem {
 public:
  std::string FullLongPath(const std::string& path) override {
    std::error_code ec;
    const fs::path full = fs::absolute(fsPath(path), ec);
    return ec ? path : hostText(full.lexically_normal().string());
  }
  std::optional<paths::FileIdentity> Identity(const std::string& path) override {
    struct stat st {};
    if (::stat(fsPath(path).c_str(), &st) != 0) return std::nullopt;
    return paths::FileIdentity{static_cast<std::uint32_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }
};

class HostFileCalls final : public FileSystemCalls {
 public:
  unsigned long Search(const std::string& pattern, std::vector<SearchEntry>& out) override {
    const size_t cut = pattern.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
    const std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    std::error_code ec;
    fs::directory_iterator it(fsPath(folder), ec);
    if (ec) return ec.value() == ENOENT ? kErrorPathNotFound : codeOf(ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!wildcardMatch(mask, name)) continue;
      std::uint32_t attributes = 0;
      Attributes(folder + name, attributes);
      out.push_back({name, attributes});
    }
    return ec ? codeOf(ec) : kErrorNoMoreFiles;
  }

  LastWriteRead LastWriteLocal(const std::string& path, delphi::DateTimeParts& local) override {
    const fs::path p = fsPath(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::access(p.c_str(), R_OK) != 0) {
      return LastWriteRead::CannotOpen;
    }
    std::tm parts{};
    if (!localtime_r(&st.st_mtime, &parts)) return LastWriteRead::NoTime;
    local = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, 0};
    return LastWriteRead::Read;
  }

  bool Attributes(const std::string& path, std::uint32_t& attributes) override {
    const fs::path p = fsPath(path);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    attributes = 0;
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      attributes |= attributes::ReparsePoint;
      if (::stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= attributes::Directory;
    } else if (S_ISDIR(st.st_mode)) {
      attributes |= attributes::Directory;
    }
    if ((st.st_mode & 0222) == 0) attributes |= attributes::ReadOnly;
    if (p.filename().string().starts_with('.')) attributes |= attributes::Hidden;
    return true;
  }

  void SetAttributes(const std::string& path, std::uint32_t attributes) override {
    std::error_code ec;
    const auto change = (attributes & attributes::ReadOnly) ? fs::perm_options::remove : fs::perm_options::add;
    fs::permissions(fsPath(path), fs::perms::owner_write, change | fs::perm_options::nofollow, ec);
  }

  unsigned long DeleteFileOnly(const std::string& path) override {
    std::error_code ec;
    const fs::path p = fsPath(path);
    // As on Windows, a folder is not a file to delete.
    if (fs::is_directory(fs::symlink_status(p, ec))) return EISDIR;
    if (!fs::remove(p, ec)) return ec ? codeOf(ec) : ENOENT;
    return 0;
  }

  unsigned long RemoveEmptyFolder(const std::string& path) override {
    std::error_code ec;
    if (!fs::remove(fsPath(path), ec)) return ec ? codeOf(ec) : ENOENT;
    return 0;
  }

  std::string ErrorText(unsigned long code) override { return sys::ErrorWords(code); }

  unsigned long ProgramFileName(char16_t* buffer, unsigned long size) override {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || size == 0) return 0;
    const std::u16string name = text::Utf8ToUtf16(hostText(exe.string()));
    // Cut as the system cuts it: the units that fit before the terminator.
    if (name.size() >= size) {
      std::copy_n(name.begin(), size - 1, buffer);
      buffer[size - 1] = u'\0';
      return size;
    }
    std::copy(name.begin(), name.end(), buffer);
    return static_cast<unsigned long>(name.size());
  }

  paths::PathSystem& Paths() override { return paths_; }

 private:
  HostPaths paths_;
};

}  // namespace

FileSystemCalls& SystemFileCalls() {
  static HostFileCalls calls;
  return calls;
}

fs::path fsPath(std::string_view path) {
  std::u8string u8(path.begin(), path.end());
  std::replace(u8.begin(), u8.end(), u8'\\', u8'/');
  return fs::path(u8);
}

UniqueFile openDenyingWriters(std::string_view fileName) {
  return UniqueFile(std::fopen(fsPath(fileName).c_str(), "rb"));
}

}  // namespace kv::kvlib
