// The checked copy's system calls on this machine (files::SystemFileCopy)
// with the faults a test injects: every copy cut short, as a disk that fills
// up under a copy leaves it, or a target held against replacement, as a
// running program holds its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "FileCopy.h"
#include "FilePath.h"

namespace kv::testkit {

class FileCopyFaults : public files::FileCopySystem {
 public:
  // Every copy from now on keeps at most `bytes` bytes and reports success.
  void CutCopiesAt(std::uint64_t bytes) { cut_ = bytes; }
  // The file cannot be written, replaced or deleted.
  void Lock(const std::string& path) { locked_.insert(path); }
  // The file can be written and replaced, but a delete leaves it.
  void KeepOnRemove(const std::string& path) { kept_.insert(path); }

  static constexpr unsigned long kLocked = 32;  // a sharing violation's code

  unsigned long Copy(const std::string& from, const std::string& to) override {
    if (locked_.count(to)) return kLocked;
    if (const unsigned long code = system_.Copy(from, to)) return code;
    std::uint64_t size = 0;
    if (cut_ && system_.Size(to, size) == 0 && size > *cut_) {
      std::error_code ec;
      std::filesystem::resize_file(HostPath(to), *cut_, ec);
    }
    return 0;
  }
  unsigned long Write(const std::string& to, std::string_view bytes) override {
    return locked_.count(to) ? kLocked : system_.Write(to, bytes);
  }
  unsigned long Size(const std::string& path, std::uint64_t& size) override { return system_.Size(path, size); }
  bool SameBytes(const std::string& a, const std::string& b) override { return system_.SameBytes(a, b); }
  unsigned long MoveOver(const std::string& from, const std::string& to) override {
    return locked_.count(to) ? kLocked : system_.MoveOver(from, to);
  }
  void Remove(const std::string& path) override {
    if (!locked_.count(path) && !kept_.count(path)) system_.Remove(path);
  }
  std::string ErrorText(unsigned long code) override { return system_.ErrorText(code); }

 private:
  // The programs' paths as the host's library takes them.
  static std::filesystem::path HostPath(std::string path) {
#ifndef _WIN32
    for (char& c : path)
      if (c == '\\') c = '/';
#endif
    return PathFromUtf8(path);
  }

  files::FileCopySystem& system_ = files::SystemFileCopy();
  std::optional<std::uint64_t> cut_;
  std::set<std::string> locked_;
  std::set<std::string> kept_;
};

}  // namespace kv::testkit
