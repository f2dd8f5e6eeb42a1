// Whole files as bytes, for the engine's own files and the files it installs;
// the runtime's file errors carry the path and the system's reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::installer {

// "Cannot open file ..." / "Cannot create file ...": the runtime's file
// errors, carrying the path and the system's reason.
class FileOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class FileCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whole-file access for the engine's own files; paths are UTF-8 (Windows
// paths such as "C:\KELVORA.WIN\2025\setup.inf" in the Windows build).
// ReadFileBytes: false when the file does not exist; FileOpenError when it
// exists but cannot be read. WriteFileBytes replaces the file or raises
// FileCreateError.
bool ReadFileBytes(const std::string& path, std::string& bytes);
void WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace kv::installer
