// One year's files before the engine runs: a fresh temporary folder with the
// year's script and listed files (downloaded, or copied from /SOURCEFOLDER),
// the installer package downloaded, checked and unpacked beside them, then
// the engine run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BootstrapContext.h"
#include "TransferRules.h"

namespace kv::bootstrap {

// "?updateCache=<yyyymmddhhnnss>" with /UPDATECACHE, else empty.
std::string staticCacheParameter(const TBootstrapContext& ctx);

std::string yearScriptUrl(const TBootstrapContext& ctx, int year);
std::string yearFileUrl(const TBootstrapContext& ctx, int year, std::string_view fileName);
std::string packageUrl(const TBootstrapContext& ctx);

// True only when the engine run of the year succeeded.
bool downloadAndInstall(TBootstrapContext& ctx, std::string_view yearStr, std::string_view actYearFolder);

// The most a transfer of each kind may bring. The year's script is read
// whole into memory, like the installer list; the installer package holds the
// engine and its few files; a year's file is one package archive of the
// program. A server announcing or sending more is not serving a file of ours
// (and would fill the user's disk).
inline constexpr std::int64_t kYearScriptCeiling = net::kDocumentCeiling;
inline constexpr std::int64_t kInstallerPackageCeiling = std::int64_t{1} << 30;
inline constexpr std::int64_t kYearFileCeiling = std::int64_t{2} << 30;

// One file of at most `ceiling` bytes; true when the server answered with
// status 200 and the whole body arrived.
bool downloadTheFile(TBootstrapContext& ctx, const std::string& url, const std::string& fn, std::int64_t ceiling);

// Lists the files now directly in one of our temporary folders for erasing,
// each once (names compared case-insensitively).
void listFilesForErasing(TBootstrapState& state, const std::string& folder);

// Every entry of the ZIP package into destFolder (sub-folders made, files
// replaced), the progress display following it; an unreadable archive, or
// one that needs more room than its drive has free, throws. False when the
// user's cancel ended it: what it had unpacked is listed in
// fUnpackedToRemove, for removeCancelledUnpacking once the year has ended.
bool unpackPackage(TBootstrapContext& ctx, const std::string& zipFn, const std::string& destFolder);

// Removes what a cancelled unpacking left (fUnpackedToRemove), serving the
// window every message-pump period; whether the erasing of temporary files
// is on or off does not matter, as the package was never complete.
void removeCancelledUnpacking(TBootstrapContext& ctx);

// Package download, digest check, unpacking into destFolder; true when
// "installer.exe" lies in destFolder afterwards.
bool downloadUpdater(TBootstrapContext& ctx, std::string_view kelvoraYearFolder, std::string_view destFolder,
                     bool allowAddFilesToTempFileNames);

}  // namespace kv::bootstrap
