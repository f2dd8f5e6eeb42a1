// The Windows half of the checked copy: the system's own copy, write, size
// and replace calls, whose failures carry the system's error codes (a full
// disk is 112 there, where the runtime's copy reports success).
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "FileCopy.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::files {

namespace {

// Turns a failed call's code into a non-zero result. If the system left the code at 0,
// ERROR_GEN_FAILURE is returned instead, so a caller that treats 0 as success never takes a
// failure for one.
unsigned long LastError() {
  const DWORD code = GetLastError();
  return code != 0 ? code : ERROR_GEN_FAILURE;
}

win::UniqueFileHandle OpenToRead(const std::string& path) {
  // The handle is invalid when the open fails, which SameBytes tests with !. The share flags let
  // others read, write or delete the file while it is compared.
  return win::UniqueFileHandle(CreateFileW(win::Widen(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Reads up to `buffer.size()` bytes; the count read, or none on a failure.
std::optional<DWORD> ReadSome(HANDLE file, std::vector<char>& buffer) {
  DWORD read = 0;
  if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return std::nullopt;
  return read;
}

class WindowsFileCopy final : public FileCopySystem {
 public:
  unsigned long Copy(const std::string& from, const std::string& to) override {
    // FALSE lets the copy overwrite an existing target.
    return CopyFileW(win::Widen(from).c_str(), win::Widen(to).c_str(), FALSE) ? 0 : LastError();
  }

  unsigned long Write(const std::string& to, std::string_view bytes) override {
    win::UniqueFileHandle file(CreateFileW(win::Widen(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return LastError();
    while (!bytes.empty()) {
      // Writes at most 1 MiB per call, so the count fits a DWORD.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
      DWORD written = 0;
      if (!WriteFile(file.Get(), bytes.data(), chunk, &written, nullptr)) return LastError();
      // A call that succeeds but writes nothing would loop forever, so it is reported as
      // ERROR_DISK_FULL.
      if (written == 0) return ERROR_DISK_FULL;
      // Partial writes move forward by what was actually written.
      bytes.remove_prefix(written);
    }
    // The flush makes a failure while writing out the buffers come back as a code here, before 0
    // is returned.
    return FlushFileBuffers(file.Get()) ? 0 : LastError();
  }

  unsigned long Size(const std::string& path, std::uint64_t& size) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win::Widen(path).c_str(), GetFileExInfoStandard, &data)) return LastError();
    // A directory is refused with ERROR_ACCESS_DENIED, so it is never compared as a file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    // Joins the two 32-bit halves. For example, high 1 and low 5 give 4294967301.
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return 0;
  }

  bool SameBytes(const std::string& a, const std::string& b) override {
    std::uint64_t sizeA = 0, sizeB = 0;
    // Compares sizes first, so unreadable or unequal sizes return false before any file is opened.
    if (Size(a, sizeA) != 0 || Size(b, sizeB) != 0 || sizeA != sizeB) return false;
    const win::UniqueFileHandle fileA = OpenToRead(a);
    const win::UniqueFileHandle fileB = OpenToRead(b);
    if (!fileA || !fileB) return false;
    std::vector<char> bufferA(1u << 16), bufferB(1u << 16);
    for (;;) {
      const std::optional<DWORD> readA = ReadSome(fileA.Get(), bufferA);
      const std::optional<DWORD> readB = ReadSome(fileB.Get(), bufferB);
      // Both files are read in step; a read failure or unequal counts end the comparison.
      if (!readA || !readB || *readA != *readB) return false;
      // Zero bytes read from both at once means both reached their end with no difference found.
      if (*readA == 0) return true;
      if (!std::equal(bufferA.begin(), bufferA.begin() + *readA, bufferB.begin())) return false;
    }
  }

  unsigned long MoveOver(const std::string& from, const std::string& to) override {
    return MoveFileExW(win::Widen(from).c_str(), win::Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastError();
  }

  void Remove(const std::string& path) override {
    const std::wstring wide = win::Widen(path);
    // Clears attributes such as read-only so the delete can succeed. The results of both calls are
    // ignored.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
  }

  std::string ErrorText(unsigned long code) override { return win::ErrorText(code); }
};

}  // namespace

FileCopySystem& SystemFileCopy() {
  // A single instance, made on the first call and shared by every later caller.
  static WindowsFileCopy system;
  return system;
}

}  // namespace kv::files
