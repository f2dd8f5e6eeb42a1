// The names the package-archive reader derives while it unpacks: the target
// path of an entry under a destination folder, the reserved entry names, and
// the next volume of an archive split across disks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::installer {

// The reserved entry names, compared as stored (case-sensitive).
inline constexpr std::string_view kNextDiskPrefix = "NEXT:DISK";
inline constexpr std::string_view kFileListName = "FILE:LIST";

bool IsNextDiskEntry(std::string_view storedName);
// The three digits after "NEXT:DISK", leading zeros kept; nullopt when the
// entry does not carry three digits there.
std::optional<std::string> NextDiskDigits(std::string_view storedName);

// The archive path with its extension replaced by "." and the digits:
// D:\pkg\data1.dat and "002" give D:\pkg\data1.002.
std::string NextVolumeName(const std::string& archive, const std::string& digits);

// Where an entry goes. An empty destination keeps the stored name; otherwise
// the destination (ending with a backslash) gets the stored file name, or with
// fullPath the stored name without its first three characters (the drive).
// nullopt when the name would not stay inside the destination: ".." parts,
// drive or stream colons, slashes smuggled into a file name, no file name, or
// a device name as a part.
std::optional<std::string> RestoreTarget(const std::string& destDir, const std::string& name,
                                         bool fullPath);

// The folder part of a path without its trailing separator; empty when the
// path has none.
std::string FolderOf(const std::string& path);

}  // namespace kv::installer
