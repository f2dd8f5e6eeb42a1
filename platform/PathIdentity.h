// Whether two spellings of a path name one file, the way Windows decides it:
// by the file's identity (volume serial number and file index) when both
// exist, else by their full long names compared as the file system compares
// names (letter case ignored, accented letters included). An uninstall tells
// its own log from another installation's with it, and its guards a short
// name from the folder it stands for. The decision is portable; the file
// system's answers come through PathSystem (PathIdentityWin.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::paths {

// A file or folder as the file system knows it, whatever its spelling.
struct FileIdentity {
  std::uint32_t Volume = 0;  // volume serial number
  std::uint64_t Index = 0;   // file index on that volume

  bool operator==(const FileIdentity&) const = default;
};

// The file system's answers about a path.
class PathSystem {
 public:
  virtual ~PathSystem() = default;
  // The full path: relative parts, ".", "..", "/" and doubled separators
  // resolved, and every part that exists in its long name (an 8.3 short name
  // becomes the name it stands for). Parts that do not exist stay as given.
  virtual std::string FullLongPath(const std::string& path) = 0;
  // The identity of an existing file or folder; none when it cannot be
  // opened (it does not exist, or nothing may look at it).
  virtual std::optional<FileIdentity> Identity(const std::string& path) = 0;
};

// The name in the upper case the file system compares names in: each letter
// by its simple upper-case mapping (ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic), "/" as "\", the rest as it is. UTF-8 in and out.
std::string UpperPathName(std::string_view path);

// The form two spellings of one path share: the full long path in upper
// case, without a final separator (a drive root keeps its own).
std::string PathKey(const std::string& path, PathSystem& system);
// The same form of a path already in its full long form.
std::string KeyOfFullPath(const std::string& fullPath);

// One file in two spellings: the same identity when both exist, else the
// same PathKey.
bool SameFile(const std::string& a, const std::string& b, PathSystem& system);

// The file system of this machine (Windows only).
PathSystem& SystemPaths();

}  // namespace kv::paths
