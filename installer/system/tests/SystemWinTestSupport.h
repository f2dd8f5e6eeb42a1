// Helpers of the engine's tests under Wine: whole files, and a sandbox folder
// of the test's own (testkit's scratch folder).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "FileBytes.h"
#include "ScratchFolder.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer::testing {

inline std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(win::Widen(path)); }

inline bool Exists(const std::string& path) {
  return GetFileAttributesW(win::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Read-only files would stop remove_all.
  if (std::filesystem::exists(FsPath(path), ec))
    for (const auto& e : std::filesystem::recursive_directory_iterator(FsPath(path), ec))
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(FsPath(path), ec);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(FsPath(path).parent_path());
  WriteFileBytes(path, bytes);
}

inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return "<missing>";
  return bytes;
}

// A folder of its own for the test (testkit's scratch folder).
class Sandbox {
 public:
  explicit Sandbox(const std::string& name) : folder_(name), path_(folder_.Slashed()) {}
  const std::string& Path() const { return path_; }  // ends in "\"

 private:
  testkit::ScratchFolder folder_;
  std::string path_;
};

}  // namespace kv::installer::testing
