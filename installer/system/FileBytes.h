// Whole files as bytes, for the engine's own files and the files it installs;
// a file that cannot be read or written raises an error naming the operation
// and the path in Hungarian, with the system's reason in its own words.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::installer {

// A file that cannot be opened or read, and one that cannot be created or
// written: the text is FileFailureText's.
class FileOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class FileCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What was done to the file when it failed.
enum class FileOperation { Open, Read, Create, Write };

// "A fájl nem nyitható meg: <path> (<the system's words for the code>)", and
// "nem olvasható", "nem hozható létre", "nem írható" for the others; without
// the brackets for code 0 (the system recorded no error).
std::string FileFailureText(FileOperation operation, const std::string& path, unsigned long systemCode);

// Whole-file access for the engine's own files; paths are UTF-8 (Windows
// paths such as "C:\KELVORA.WIN\2025\setup.inf" in the Windows build).
// ReadFileBytes: false when the file does not exist; FileOpenError when it
// exists but cannot be read. WriteFileBytes replaces the file or raises
// FileCreateError.
bool ReadFileBytes(const std::string& path, std::string& bytes);
void WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace kv::installer
