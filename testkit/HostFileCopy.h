// The checked copy's system calls made by the C++ library on this machine's
// files, for tests of code that puts files in place (the native build has no
// system half of its own). A test can cut every copy short, as a disk that
// fills up under a copy does, or hold a target locked against replacement.
#pragma once

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "FileCopy.h"
#include "FilePath.h"

namespace kv::testkit {

class HostFileCopy : public files::FileCopySystem {
 public:
  // The programs' paths as the host takes them: "\\" separates folders on
  // every system the tests run on.
  static std::filesystem::path HostPath(std::string path) {
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return PathFromUtf8(path);
  }

  // Every copy from now on writes at most `bytes` bytes and reports success.
  void CutCopiesAt(std::uint64_t bytes) { cut_ = bytes; }
  // The file cannot be replaced or deleted (a running program).
  void Lock(const std::string& path) { locked_.insert(path); }

  static constexpr unsigned long kLocked = 32;  // a sharing violation's code

  unsigned long Copy(const std::string& from, const std::string& to) override {
    std::ifstream in(HostPath(from), std::ios::binary);
    if (!in) return 2;
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (cut_ && bytes.size() > *cut_) bytes.resize(static_cast<std::size_t>(*cut_));
    return Write(to, bytes);
  }
  unsigned long Write(const std::string& to, std::string_view bytes) override {
    if (locked_.count(to)) return kLocked;
    std::ofstream out(HostPath(to), std::ios::binary | std::ios::trunc);
    if (!out) return 5;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? 0 : 112;
  }
  unsigned long Size(const std::string& path, std::uint64_t& size) override {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(HostPath(path), ec)) return 2;
    size = std::filesystem::file_size(HostPath(path), ec);
    return ec ? 5 : 0;
  }
  bool SameBytes(const std::string& a, const std::string& b) override {
    const std::optional<std::string> x = Read(a), y = Read(b);
    return x && y && *x == *y;
  }
  unsigned long MoveOver(const std::string& from, const std::string& to) override {
    if (locked_.count(to)) return kLocked;
    std::error_code ec;
    if (std::filesystem::is_directory(HostPath(to), ec)) return 5;
    std::filesystem::rename(HostPath(from), HostPath(to), ec);
    return ec ? 5 : 0;
  }
  void Remove(const std::string& path) override {
    std::error_code ec;
    if (!locked_.count(path)) std::filesystem::remove(HostPath(path), ec);
  }
  std::string ErrorText(unsigned long code) override { return "system error " + std::to_string(code); }

 private:
  static std::optional<std::string> Read(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(HostPath(path), ec)) return std::nullopt;
    std::ifstream in(HostPath(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  std::optional<std::uint64_t> cut_;
  std::set<std::string> locked_;
};

}  // namespace kv::testkit
