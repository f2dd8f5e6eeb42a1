// The one way both programs put a file in place: the copy (or the new bytes)
// is written beside the target under a temporary name, its size is checked
// against what was meant to arrive, and only a complete file then takes the
// target's place in one step. A full disk, a short write or a locked target
// fails with the system's own words and leaves the old file as it was; the
// temporary file never outlives a failure. A target that already holds the
// source's bytes is left alone, so a running program (the shared uninstaller)
// is no obstacle to installing the same copy again. The rule is portable; the
// system's calls come through FileCopySystem (FileCopyWin.cpp on Windows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::files {

// The file system's calls a checked copy is made of. Each answers the
// system's error code, 0 when the call succeeded.
class FileCopySystem {
 public:
  virtual ~FileCopySystem() = default;
  // Copies `from` to `to`, replacing a file of that name.
  virtual unsigned long Copy(const std::string& from, const std::string& to) = 0;
  // Makes `to` a file holding exactly `bytes`.
  virtual unsigned long Write(const std::string& to, std::string_view bytes) = 0;
  // The size of an existing file.
  virtual unsigned long Size(const std::string& path, std::uint64_t& size) = 0;
  // Both files can be read and hold the same bytes.
  virtual bool SameBytes(const std::string& a, const std::string& b) = 0;
  // `from` takes the place of `to` (a file that may exist) in one step.
  virtual unsigned long MoveOver(const std::string& from, const std::string& to) = 0;
  // Deletes the file, whatever its attributes.
  virtual void Remove(const std::string& path) = 0;
  // The system's words for an error code.
  virtual std::string ErrorText(unsigned long code) = 0;
};

// Why a file could not be put in place.
struct FileCopyFailure {
  unsigned long Code = 0;  // the system's error; 0 for a file that came out short
  std::string Message;     // what failed, on which path and why, in Hungarian (UTF-8)
  std::string Reason;      // only why: the system's words, or how short the file came out
};

// The name the new file is written under beside `target`.
std::string TemporaryNameFor(const std::string& target);

// Puts a copy of `source` at `target` by the rule above.
std::optional<FileCopyFailure> CopyFileChecked(const std::string& source, const std::string& target,
                                               FileCopySystem& system);

// Makes `target` hold exactly `bytes` by the same rule.
std::optional<FileCopyFailure> WriteFileChecked(const std::string& target, std::string_view bytes,
                                                FileCopySystem& system);

// The file system of this machine (Windows only).
FileCopySystem& SystemFileCopy();

}  // namespace kv::files
