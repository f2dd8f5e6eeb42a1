// Where the package-archive reader touches the file system: archive volumes,
// target folders, the temporary file beside each target and its final move,
// and the DOS date-times archives store. Portable (std::filesystem); tests
// derive from it to make single operations fail.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "w32Utils.h"

namespace kv::installer {

// DOS date and time (date in the high 16 bits, time in the low 16 bits) in
// local time, as archives store them and as the engine compares file ages.
std::optional<std::time_t> DosDateTimeToTime(int32_t dos);
// Times outside the DOS range (1980..2107) are clamped to its ends.
int32_t TimeToDosDateTime(std::time_t t);

class BackupFileSystem {
 public:
  virtual ~BackupFileSystem() = default;

  // True for an existing file; a folder is not a file.
  virtual bool IsFile(const std::string& path);
  // The file's last-write time as a DOS date-time, or -1 when there is no such file.
  virtual int32_t FileAge(const std::string& path);
  // Creates the folder with every missing parent; true when it exists afterwards.
  virtual bool MakeFolder(const std::string& folder);
  // Null when the file cannot be opened for reading.
  virtual std::unique_ptr<std::istream> OpenInput(const std::string& path);
  // Creates or truncates the file for reading and writing; null on failure.
  virtual std::unique_ptr<std::iostream> CreateOutput(const std::string& path);
  virtual bool SetDosTime(const std::string& path, int32_t dos);
  // Moves a finished file over its target, replacing an existing one.
  virtual bool MoveOver(const std::string& from, const std::string& to);
  virtual void RemoveFile(const std::string& path);
};

// The portable implementation every reader uses unless told otherwise.
BackupFileSystem& DefaultBackupFileSystem();

}  // namespace kv::installer
