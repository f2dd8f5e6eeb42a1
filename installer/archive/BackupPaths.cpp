#include "BackupPaths.h"

#include <cctype>

#include "FileNameRules.h"

namespace kv::installer {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A path part that stays where it is put: no parent step, no drive or stream,
// no device.
bool IsSafePart(std::string_view part) {
  return part != ".." && part.find(':') == std::string_view::npos && !names::IsDeviceName(part);
}

}  // namespace

bool IsNextDiskEntry(std::string_view storedName) {
  return storedName.substr(0, kNextDiskPrefix.size()) == kNextDiskPrefix;
}

std::optional<std::string> NextDiskDigits(std::string_view storedName) {
  if (!IsNextDiskEntry(storedName) || storedName.size() < kNextDiskPrefix.size() + 3) {
    return std::nullopt;
  }
  const std::string_view digits = storedName.substr(kNextDiskPrefix.size(), 3);
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::string(digits);
}

std::string NextVolumeName(const std::string& archive, const std::string& digits) {
  // The extension is what follows the last point after the last folder or
  // drive delimiter.
  const size_t delimiter = archive.find_last_of("\\/:");
  const size_t dot = archive.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (delimiter == std::string::npos || dot > delimiter);
  return (hasExtension ? archive.substr(0, dot) : archive) + "." + digits;
}

std::optional<std::string> RestoreTarget(const std::string& destDir, const std::string& name,
                                         bool fullPath) {
  if (destDir.empty()) return name;
  if (!fullPath) {
    const size_t slash = name.find_last_of('\\');
    const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    if (fileName.empty() || fileName == "." || fileName.find('/') != std::string::npos ||
        !IsSafePart(fileName)) {
      return std::nullopt;
    }
    return destDir + fileName;
  }
  const std::string rest = name.size() > 3 ? name.substr(3) : std::string();
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part(rest.data() + start, end - start);
    if (!IsSafePart(part)) return std::nullopt;
    if (end == rest.size() && (part.empty() || part == ".")) return std::nullopt;  // no file name
    start = end + 1;
  }
  return destDir + rest;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  // A root keeps its separator: "C:\a.txt" lies in "C:\", "/a" in "/".
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace kv::installer
