// Test support for the base library's file tests: a scratch folder per test,
// whole-file reads and writes, and the Windows file attributes (hidden,
// read-only) with what marks them outside Windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScratchFolder.h"
#include "kvBaseNoDbFileFuncs.h"

#ifdef _WIN32
#include <windows.h>

#include "Win32Text.h"
#else
#include <sys/stat.h>
#include <utime.h>
#endif

namespace kv::kvlib::testing {

// A fresh folder for the test (testkit's scratch folder). `path()` ends with
// the platform's folder delimiter written as "\".
class ScratchFolder {
 public:
  ScratchFolder() : folder_("kvbase"), text_(folder_.Slashed()) {}

  // The folder as a path text ending in "\".
  const std::string& path() const { return text_; }
  std::string operator/(const std::string& relative) const { return text_ + relative; }

 private:
  testkit::ScratchFolder folder_;
  std::string text_;
};

inline void writeBytes(const std::string& fn, const std::string& bytes) {
  std::filesystem::create_directories(fsPath(fn).parent_path());
  std::ofstream out(fsPath(fn), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& fn) {
  std::ifstream in(fsPath(fn), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void makeFolder(const std::string& dir) { std::filesystem::create_directories(fsPath(dir)); }

// Hidden entries: the attribute on Windows; outside Windows a name beginning
// with "." marks them, so tests name hidden entries that way.
inline void markHidden([[maybe_unused]] const std::string& fn) {
#ifdef _WIN32
  const std::wstring w = win::Widen(fn);
  SetFileAttributesW(w.c_str(), GetFileAttributesW(w.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#endif
}

inline void markReadOnly(const std::string& fn) {
#ifdef _WIN32
  const std::wstring w = win::Widen(fn);
  SetFileAttributesW(w.c_str(), GetFileAttributesW(w.c_str()) | FILE_ATTRIBUTE_READONLY);
#else
  ::chmod(fsPath(fn).c_str(), 0444);
#endif
}

inline bool isReadOnly(const std::string& fn) {
#ifdef _WIN32
  return (GetFileAttributesW(win::Widen(fn).c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
#else
  struct stat st {};
  return ::stat(fsPath(fn).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
#endif
}

#ifdef _WIN32
// Holds a file open as a running program holds its own: readers allowed when
// `shareRead`, never writers or deleters.
class HeldFile {
 public:
  HeldFile(const std::string& fn, bool shareRead)
      : handle_(CreateFileW(win::Widen(fn).c_str(), GENERIC_READ, shareRead ? FILE_SHARE_READ : 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (held()) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};
#endif

// Sets the last-write time to a count of seconds since 1970 (UTC).
inline void setLastWrite(const std::string& fn, std::int64_t unixSeconds) {
#ifdef _WIN32
  HANDLE h = CreateFileW(win::Widen(fn).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(unixSeconds) + 11644473600ULL) * 10000000ULL;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
#else
  struct utimbuf times {};
  times.actime = static_cast<time_t>(unixSeconds);
  times.modtime = static_cast<time_t>(unixSeconds);
  ::utime(fsPath(fn).c_str(), &times);
#endif
}

}  // namespace kv::kvlib::testing
