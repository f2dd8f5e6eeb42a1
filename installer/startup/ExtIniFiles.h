// The engine's reader and writer of setup.inf and of its own INI files (the
// install log, the database connection file): the whole file in memory, with
// the numbered line lists of the page texts and a write-back of what was
// changed. Readers are opened for one operation and freed at once.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FileBytes.h"
#include "IniFile.h"

namespace kv::installer {

// Write-back happens only for content that a write has changed: a reader
// never creates a missing file and never rewrites an unchanged (or read-only)
// script. Code that writes calls UpdateFile() before it lets the object go,
// so a failed write raises FileCreateError at that point, where the caller
// and the engine's error handler see it. The destructor is a safety net for
// a writer that left through an exception or forgot UpdateFile(): it writes
// changed content once more, and because a destructor must not throw, a
// failure there is dropped (the change it held is the one that is lost).
class TExtIniFile : public ini::IniFile {
 public:
  // Loads the file; a missing file gives an empty object. An existing file
  // that cannot be read raises FileOpenError.
  TExtIniFile(std::string fileName, bool autoUpdate = true);
  ~TExtIniFile();
  TExtIniFile(const TExtIniFile&) = delete;
  TExtIniFile& operator=(const TExtIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  bool AutoUpdate() const { return autoUpdate_; }

  // Dates and times in the engine's fixed formats.
  using IniFile::ReadDateTime;
  delphi::DateTime ReadDateTime(std::string_view section, std::string_view key,
                                delphi::DateTime fallback) const;

  // The section's "Count" (default 0; limited to maxCount when that is not
  // 0), then the values of the lines "Line0" to "Line<count-1>" that are
  // present, in number order. A run of missing numbers before a present
  // line reads as one empty line (a missing Line1 between Line0 and Line2
  // is a blank line of the text); the missing lines after the last one are
  // left out. The work and the result follow the lines the section has,
  // never its Count.
  std::vector<std::string> ReadSectionLines(std::string_view section, int maxCount = 0) const;

  // The numbers of a numbered list, ascending: first to first + Count - 1,
  // each whose entry ("<prefix><n>", or a key "<prefix><n>.<name>") holds a
  // value that is not blank. A missing entry is blank and skipped. The work
  // follows the lines the section has, never its Count.
  std::vector<int> NumberedEntries(std::string_view section, std::string_view prefix, int first) const;

  // Writes the whole normalised content (CR LF lines) when a write changed
  // it; raises FileCreateError when the file cannot be written.
  void UpdateFile();

 private:
  std::string fileName_;
  bool autoUpdate_;
};

}  // namespace kv::installer
