// Whole files as bytes, for the engine's own files and the files it installs;
// a file that cannot be read or written raises an error naming the operation
// and the path in Hungarian, with the system's reason in its own words.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "SystemErrors.h"

namespace kv::installer {

// A file that cannot be opened or read, and one that cannot be created or
// written: the text is sys::FileFailureText's.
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
