// One year's files before the engine runs: a fresh temporary folder with the
// year's script and listed files (downloaded, or copied from /SOURCEFOLDER),
// the installer package downloaded, checked and unpacked beside them, then
// the engine run.
#pragma once

#include <string>
#include <string_view>

#include "BootstrapContext.h"

namespace kv::bootstrap {

// "?updateCache=<yyyymmddhhnnss>" with /UPDATECACHE, else empty.
std::string staticCacheParameter(const TBootstrapContext& ctx);

std::string yearScriptUrl(const TBootstrapContext& ctx, int year);
std::string yearFileUrl(const TBootstrapContext& ctx, int year, std::string_view fileName);
std::string packageUrl(const TBootstrapContext& ctx);

// True only when the engine run of the year succeeded.
bool downloadAndInstall(TBootstrapContext& ctx, std::string_view yearStr, std::string_view actYearFolder);

// One file; true when the server answered with status 200.
bool downloadTheFile(TBootstrapContext& ctx, const std::string& url, const std::string& fn);

// Lists the files now directly in one of our temporary folders for erasing,
// each once (names compared case-insensitively).
void listFilesForErasing(TBootstrapState& state, const std::string& folder);

// Every entry of the ZIP package into destFolder (sub-folders made, files
// replaced), the progress display following it; an unreadable archive, or
// one that needs more room than its drive has free, throws. False when the
// user's cancel ended it: what it had unpacked is gone again.
bool unpackPackage(TBootstrapContext& ctx, const std::string& zipFn, const std::string& destFolder);

// Package download, digest check, unpacking into destFolder; true when
// "installer.exe" lies in destFolder afterwards.
bool downloadUpdater(TBootstrapContext& ctx, std::string_view kelvoraYearFolder, std::string_view destFolder,
                     bool allowAddFilesToTempFileNames);

}  // namespace kv::bootstrap
