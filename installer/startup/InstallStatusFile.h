// The format of install.dat, the status file through which an unattended run
// tells the web bootstrapper how far it got and why it failed. This is the one
// place that fixes its line names, markers and exact bytes; the engine's writer
// and the bootstrapper's reader both follow these definitions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::installer::status {

// Names of the name=value lines.
inline constexpr std::string_view kProgressBarMax = "progressBarMax";
inline constexpr std::string_view kProgressBarPos = "progressBarPos";
inline constexpr std::string_view kErrorKind = "errorKind";
inline constexpr std::string_view kInstallStatus = "installStatus";

// Values of those lines.
inline constexpr std::string_view kStatusError = "ERROR";
inline constexpr std::string_view kKindInsufficientFreeSpace = "insufficientFreeSpace";
inline constexpr std::string_view kKindOtherError = "otherError";
inline constexpr std::string_view kKindLockedFiles = "lockedFiles";

// Marker lines around the multi-line parts.
inline constexpr std::string_view kErrorMessageBegin = "errorMessage.begin";
inline constexpr std::string_view kErrorMessageEnd = "errorMessage.end";
inline constexpr std::string_view kLockedFilesBegin = "lockedFiles.begin";
inline constexpr std::string_view kLockedFilesEnd = "lockedFiles.end";

// The file's name inside the year folder.
inline constexpr std::string_view kFileName = "install.dat";

// Each block below is the complete content of the file, every line (the last
// included) ended by CR LF: in code page 1250, which older readers expect,
// or in UTF-8 after a byte-order mark when some line holds a letter the code
// page lacks. Texts given to them are UTF-8.

// Copy progress as the copy page's bar shows it; the numbers are written as
// they are, also when the position is beyond the maximum.
std::string ProgressBlock(std::int64_t progressMax, std::int64_t progressPos);

// Not enough room on the drive that "installDrive=" named. The amounts are in
// bytes; the block shows them in MB with two decimals and a "." separator.
std::string InsufficientSpaceBlock(std::string_view installDrive, std::int64_t requiredBytes,
                                   std::int64_t freeBytes);

// Any other error: the message, one file line per line of the message (CR LF,
// LF and a lone CR all count as a line break).
std::string OtherErrorBlock(std::string_view message);

// Files that could not be opened exclusively, one path per line.
std::string LockedFilesBlock(const std::vector<std::string>& lockedFiles);

}  // namespace kv::installer::status
