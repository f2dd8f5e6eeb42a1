// The host half of the base library's file routines, for the native build
// and its sanitizer runs: the same answers from the C++ library and POSIX
// calls. "\\" separates folders here too, so tests use Windows path texts;
// a hidden entry is one whose name begins with ".".
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {

namespace fs = std::filesystem;

namespace detail {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// "*" any run, "?" one character, ASCII case-insensitive; "*.*" is everything.
bool wildcardMatch(std::string_view mask, std::string_view name) {
  // "*.*" has to be taken first: matched literally, it would need a dot in the name, so "README"
  // would be left out of a search for everything.
  if (mask == "*.*") return true;
  // starM and starN remember the last "*" seen and the name position it was tried at, so that on a
  // mismatch the star can swallow one more character and matching resumes after it.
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

}  // namespace

bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(fsPath(folder), ec);
  if (ec) return false;
  // An error while advancing stops the loop and is what the function returns; the entries found
  // before it stay in `out`.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!wildcardMatch(mask, name)) continue;
    FoundEntry e;
    e.name = name;
    std::error_code typeError;
    // A failed type query leaves the flag false, so the entry counts as a plain file.
    e.directory = it->is_directory(typeError);
    e.link = it->is_symlink(typeError);
    e.hidden = name.starts_with('.');
    out.push_back(std::move(e));
  }
  return !ec;
}

int packedLastWrite(std::string_view fn, std::uint32_t& dos) {
  const fs::path p = fsPath(fn);
  struct stat st {};
  // 0 means the file cannot be read: it is missing, a folder, or not readable by this process.
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::access(p.c_str(), R_OK) != 0) return 0;
  std::tm local{};
  if (!localtime_r(&st.st_mtime, &local)) return 2;
  const int year = local.tm_year + 1900;
  // 2 means there is no packable time. The DOS date keeps the year as an offset from 1980 in 7
  // bits, so only 1980 to 2107 fit.
  if (year < 1980 || year > 2107) return 2;
  // Date word: year offset in bits 9 to 15, month in bits 5 to 8, day in bits 0 to 4.
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                             (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                             static_cast<std::uint32_t>(local.tm_mday);
  // Time word: hour in bits 11 to 15, minute in bits 5 to 10, seconds halved in bits 0 to 4, so 59
  // seconds is stored as 29 and reads back as 58.
  const std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                             (static_cast<std::uint32_t>(local.tm_min) << 5) |
                             static_cast<std::uint32_t>(local.tm_sec / 2);
  dos = (date << 16) | time;
  return 1;
}

bool sameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  // An error, such as either folder not existing, makes this false.
  return fs::equivalent(fsPath(a), fsPath(b), ec);
}

void clearAttributesAndDelete(std::string_view fn) {
  std::error_code ec;
  // Adding owner write lets a read-only file go. Failures of either step are ignored.
  fs::permissions(fsPath(fn), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove(fsPath(fn), ec);
}

std::string deleteOneFile(const std::string& path) {
  std::error_code ec;
  // nofollow changes the permissions of a symbolic link itself, never those of the file it points
  // at.
  fs::permissions(fsPath(path), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ec);
  // remove answers false with no error when nothing was there, which is reported as "not found".
  return fs::remove(fsPath(path), ec) ? std::string() : ec ? ec.message() : "not found";
}

std::string removeOneFolder(const std::string& path) {
  std::error_code ec;
  return fs::remove(fsPath(path), ec) ? std::string() : ec ? ec.message() : "not found";
}

bool copyOneFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  // A copy whose size differs from its source counts as failed.
  if (!fs::copy_file(fsPath(from), fsPath(to), fs::copy_options::overwrite_existing, ec) ||
      fs::file_size(fsPath(from), ec) != fs::file_size(fsPath(to), ec) || ec)
    return false;
  const auto written = fs::last_write_time(fsPath(from), ec);
  // The source's last-write time is carried over. A failure here does not change the result.
  if (!ec) fs::last_write_time(fsPath(to), written, ec);
  return true;
}

}  // namespace detail

fs::path fsPath(std::string_view path) {
  // The bytes are read as UTF-8, and "\" becomes "/" so that Windows-style path texts work on this
  // host.
  std::u8string u8(path.begin(), path.end());
  std::replace(u8.begin(), u8.end(), u8'\\', u8'/');
  return fs::path(u8);
}

UniqueFile openDenyingWriters(std::string_view fileName) {
  return UniqueFile(std::fopen(fsPath(fileName).c_str(), "rb"));
}

bool isPathDelimiter(char c) { return c == '\\' || c == '/'; }

std::string programPath() {
  std::error_code ec;
  // read_symlink gives an empty path on error, so the result is then empty.
  return fs::read_symlink("/proc/self/exe", ec).string();
}

bool SameFullFileName(std::string_view a, std::string_view b) {
  std::error_code ec;
  const auto full = [&ec](std::string_view name) {
    // Only lexical: "." and ".." are folded, but symbolic links are not resolved.
    return fs::absolute(fsPath(name), ec).lexically_normal().string();
  };
  // Names are compared ignoring case.
  return text::EqualsNoCase(full(a), full(b));
}

}  // namespace kv::kvlib
