/*
 * Reads and writes whole files as raw bytes through stdio, with wide paths on Windows, and builds
 * TExtIniFile on top of that. Loading converts the file from code page 1250 to UTF-8 for the INI
 * model, and UpdateFile converts it back and writes the file only when something changed. A
 * missing file loads as an empty INI. The destructor saves automatically only when autoUpdate is
 * set, and it drops any error, which only UpdateFile reports.
 */
#include "ExtIniFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "FilePath.h"
#include "TextEncoding.h"

namespace kv::installer {
namespace {

// A page text longer than this is a broken count, not a text; stopping here
// keeps a mistyped "Count" from exhausting memory.
constexpr int kMaxSectionLines = 65535;

std::filesystem::path PathOf(const std::string& utf8) { return PathFromUtf8(utf8); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Binary modes, so line endings pass through unchanged in both directions.
FilePtr Open(const std::string& path, bool write) {
  const std::filesystem::path p = PathOf(path);
#ifdef _WIN32
  return FilePtr(_wfopen(p.c_str(), write ? L"wb" : L"rb"));
#else
  return FilePtr(std::fopen(p.c_str(), write ? "wb" : "rb"));
#endif
}

std::string Reason(int err) { return err != 0 ? std::strerror(err) : "Unknown error"; }

}  // namespace

// Returns false when the path is missing or is not a regular file. It throws only when an existing
// file cannot be opened or read. Clearing errno first makes Reason say "Unknown error" when the
// failure set no code.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathOf(path), ec)) return false;
  errno = 0;
  FilePtr f = Open(path, false);
  if (!f) throw FileOpenError("Cannot open file \"" + path + "\". " + Reason(errno));
  bytes.clear();
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  if (std::ferror(f.get()))
    throw FileOpenError("Cannot read file \"" + path + "\". " + Reason(errno));
  return true;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  errno = 0;
  FilePtr f = Open(path, true);
  if (!f) throw FileCreateError("Cannot create file \"" + path + "\". " + Reason(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() &&
                       std::fflush(f.get()) == 0;
  // errno is saved before fclose, which may overwrite it. release() hands the FILE to fclose so
  // the unique_ptr does not close it a second time.
  const int err = errno;
  const bool closed = std::fclose(f.release()) == 0;
  // A failed write reports the saved errno; a failed close reports the errno that fclose left.
  if (!written || !closed)
    throw FileCreateError("Cannot write file \"" + path + "\". " + Reason(written ? errno : err));
}

namespace {

ini::IniFile Load(const std::string& fileName) {
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return ini::IniFile();
  // The engine's INI files are ANSI (code page 1250); inside, text is UTF-8.
  return ini::IniFile(text::Cp1250ToUtf8(bytes));
}

}  // namespace

TExtIniFile::TExtIniFile(std::string fileName, bool autoUpdate)
    : ini::IniFile(Load(fileName)), fileName_(std::move(fileName)), autoUpdate_(autoUpdate) {}

TExtIniFile::~TExtIniFile() {
  if (!autoUpdate_ || !Modified()) return;
  try {
    UpdateFile();
  } catch (const std::exception&) {
    // See the class comment: writers report this through UpdateFile().
  }
}

delphi::DateTime TExtIniFile::ReadDateTime(std::string_view section, std::string_view key,
                                           delphi::DateTime fallback) const {
  return IniFile::ReadDateTime(section, key, fallback, delphi::HungarianFormatSettings());
}

// Reads keys Line0 up to Line(count-1). maxCount 0 means no limit. Example: Count=5 with maxCount
// 3 reads Line0–Line2. A negative Count reads nothing.
std::vector<std::string> TExtIniFile::ReadSectionLines(std::string_view section,
                                                       int maxCount) const {
  int count = ReadInteger(section, "Count", 0);
  if (maxCount != 0 && maxCount < count) count = maxCount;
  if (count > kMaxSectionLines) count = kMaxSectionLines;
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) lines.push_back(ReadString(section, "Line" + std::to_string(n), ""));
  return lines;
}

void TExtIniFile::UpdateFile() {
  if (!Modified()) return;
  WriteFileBytes(fileName_, text::Utf8ToCp1250(ToText()));
  // The flag is cleared only after a successful write, so a write that throws leaves the file
  // marked as modified.
  ClearModified();
}

}  // namespace kv::installer
