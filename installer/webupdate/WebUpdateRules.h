// The deciding part of the web update's download path: addresses on the
// update site, the engine-version test, the header-file comparison that lets
// an unchanged package stay, and the texts of its progress and its failures.
// No system calls here; the transfers themselves are in WebUpdate.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InstallModules.h"

namespace kv::installer {

// The address of a file on the update site: the base gets one "/" when it
// lacks it.
std::string WebFileUrl(std::string_view baseUrl, std::string_view fileName);

// The update site's script asks for a newer engine. Versions compare part by
// part as numbers ("3.0.1.10" is newer than "3.0.1.9"); an empty required
// version never asks for one.
inline constexpr const char* kDefaultRequiredInstallerVersion = "0.0.0.0";
bool InstallerOlderThanRequired(std::string_view ownVersion, std::string_view requiredVersion);
// An installed file's version is older than the one the script names: part by
// part as numbers; an installed file without a version is older than any,
// and a script that names none never asks for an update.
bool InstalledVersionOlder(std::string_view installedVersion, std::string_view scriptVersion);

// The error page's text for a package whose name is refused; nothing was
// fetched or written for it.
std::string UnsafePackNameReport(std::string_view downloadErrorText, std::string_view packName);

inline constexpr const char* kInstallerUpdateRequiredText =
    "A Frissítő új telepítőmotor-változatot érzékelt az Interneten. Ahhoz, hogy frissítés megfelelően "
    "történjen, telepíteni kell az új változatot. Ezután telepítő újraindul és telepítheti az alkalmazást!";

// Header files "<PackName>.dat.inf": the first line whose trimmed, lower-cased
// text begins with "last-modified:", as it stands; empty when there is none.
std::string LastModifiedLine(const std::vector<std::string>& lines);
// Both header files were read and name the same modification (two files
// without such a line count as the same); false when either is empty.
bool SameLastModified(const std::vector<std::string>& linesA, const std::vector<std::string>& linesB);

// "%.2n KB" of a byte count.
std::string KiloBytesText(double bytes);
// The average speed of the whole download so far, "%.2n KB/s"; the first
// instants count as one millisecond so the text never reads infinite.
std::string AverageSpeedText(std::int64_t bytesSoFar, std::uint32_t elapsedMs);

// Where a failed request happened; each has its own dialog and report text.
enum class DownloadStep { Script, PackageHeader, Package };
struct DownloadErrorTexts {
  std::string Dialog;  // shown to the user in an interactive run
  std::string Report;  // handed to the error page
};
DownloadErrorTexts MakeDownloadErrorTexts(DownloadStep step, std::string_view downloadErrorText,
                                          std::string_view message, std::string_view fileUrl = {});

// The update site's script as it was served, before it becomes the run's
// script: a served file is not yet a usable one. None when it is usable;
// else what is wrong with it: empty, not a script at all (an HTML page, a
// server's error text: its first line that is neither blank nor a ";"
// comment is no "[section]"), without a [Files] section, or without a
// Count of at least 1 there. Only such a script can say that nothing needs
// an update.
std::optional<std::string> WebScriptProblem(std::string_view scriptBytes);
// The components read from a usable script: none listed (every one of size
// 0), or a newer engine asked for while no listed "websetup" component
// offers it, leaves nothing that could be installed. None when fine.
std::optional<std::string> WebComponentsProblem(const std::vector<TComponentRecord>& components,
                                                bool installerUpdateRequired);
// The error page's text of an unusable script: the script's download error
// text when it has one, then what is wrong.
std::string UnusableWebScriptReport(std::string_view downloadErrorText, std::string_view problem);

// The error page's text when the site holds a package of another size.
std::string SizeMismatchReport(std::string_view packName, std::int64_t expectedSize, std::int64_t serverSize);

// The error page's text when a downloaded package fails its digest; it is
// never moved to the package folder.
std::string ChecksumReport(std::string_view checksumErrorText, std::string_view packName);
// The error page's text when a checked package could not replace the old one
// in the package folder (installing then would install the old one).
std::string PackageNotMovedReport(std::string_view downloadErrorText, std::string_view source,
                                  std::string_view target);

}  // namespace kv::installer
