/*
 * Rules for downloading web updates, none of which keep any state. They cover joining URLs,
 * comparing versions, checking package names before they become file names, scaling progress
 * values, comparing Last-Modified headers, and building size, speed and error texts with Hungarian
 * number formatting.
 */
#include "WebUpdateRules.h"

#include <algorithm>
#include <iterator>

#include "DelphiFormat.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

// Delphi's Trim: characters of code 32 and below at both ends.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string WebFileUrl(std::string_view baseUrl, std::string_view fileName) {
  return IncludeTrailingChar(baseUrl, '/') + std::string(fileName);
}

bool InstallerOlderThanRequired(std::string_view ownVersion, std::string_view requiredVersion) {
  return InstalledVersionOlder(ownVersion, requiredVersion);
}

bool InstalledVersionOlder(std::string_view installedVersion, std::string_view scriptVersion) {
  // An empty script version never counts as newer, whatever the installed version is.
  if (scriptVersion.empty()) return false;
  return CompareDottedVersions(installedVersion, scriptVersion) < 0;
}

// Rejects empty names, "..", control characters, characters Windows forbids in file names, and
// trailing blanks or dots.
bool SafePackName(std::string_view packName) {
  if (packName.empty() || packName.find("..") != std::string_view::npos) return false;
  for (const char c : packName) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return false;
    }
  }
  // Windows drops trailing blanks and dots, and opens a device for these
  // names whatever extension follows.
  if (packName.back() == ' ' || packName.back() == '.') return false;
  // The device check uses the text before the first dot, lowercased and trimmed. Example:
  // "Con.dat" gives "con" and is rejected, while "console" passes.
  const std::string stem = text::AsciiLower(packName.substr(0, packName.find('.')));
  static const char* const kDevices[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                         "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                         "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  return std::none_of(std::begin(kDevices), std::end(kDevices),
                      [&](const char* device) { return TrimControls(stem) == device; });
}

std::string UnsafePackNameReport(std::string_view downloadErrorText, std::string_view packName) {
  return std::string(downloadErrorText) + "\r\n\r\nA(z) \"" + std::string(packName) +
         "\" csomagnév nem érvényes fájlnév, ezért a csomag nem tölthető le.";
}

std::int64_t ProgressBarDivisor(std::int64_t maximum) {
  constexpr std::int64_t kLimit = 0x7FFFFFFF;
  // Keeps values scaled by the divisor within a 32-bit signed range. Example: 5,000,000,000 /
  // 2,147,483,647 = 2, plus 1 gives 3, and 5,000,000,000 / 3 ≈ 1,666,666,666 fits.
  return maximum <= kLimit ? 1 : maximum / kLimit + 1;
}

std::string LastModifiedLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // A case-insensitive prefix match on the trimmed line, taking the first match; the line is
    // returned untrimmed.
    if (text::AsciiLower(TrimControls(line)).rfind("last-modified:", 0) == 0) return line;
  }
  return {};
}

bool SameLastModified(const std::vector<std::string>& linesA, const std::vector<std::string>& linesB) {
  // Either list empty means the two differ. Two non-empty lists that both lack the header compare
  // equal, since both give empty text.
  if (linesA.empty() || linesB.empty()) return false;
  return text::AsciiLower(LastModifiedLine(linesA)) == text::AsciiLower(LastModifiedLine(linesB));
}

std::string KiloBytesText(double bytes) {
  return delphi::Format("%.2n KB", {bytes / 1024.0}, delphi::HungarianFormatSettings());
}

std::string AverageSpeedText(std::int64_t bytesSoFar, std::uint32_t elapsedMs) {
  // Elapsed time is raised to at least 1 ms so the division is never by zero. Example: 2048 bytes
  // in 500 ms gives 2 KB / 0.5 s = 4 KB/s.
  const double seconds = static_cast<double>(std::max<std::uint32_t>(elapsedMs, 1)) / 1000.0;
  return delphi::Format("%.2n KB/s", {(static_cast<double>(bytesSoFar) / 1024.0) / seconds},
                        delphi::HungarianFormatSettings());
}

DownloadErrorTexts MakeDownloadErrorTexts(DownloadStep step, std::string_view downloadErrorText,
                                          std::string_view message, std::string_view fileUrl) {
  const std::string head(downloadErrorText), msg(message);
  // Script puts "\r\n\n" between head and message in the first text and "\r\n\r\n" in the second;
  // Package uses the reverse order. PackageHeader adds the URL and uses the same text twice.
  switch (step) {
    case DownloadStep::Script:
      return {head + "\r\n\n" + msg, head + "\r\n\r\n" + msg};
    case DownloadStep::PackageHeader: {
      const std::string text = head + "\r\n\r\n" + msg + "(File URL: " + std::string(fileUrl) + ")";
      return {text, text};
    }
    case DownloadStep::Package:
      break;
  }
  return {head + "\r\n\r\n" + msg, head + "\r\n\n" + msg};
}

// Both sizes appear as whole byte counts, not as kilobytes.
std::string SizeMismatchReport(std::string_view packName, std::int64_t expectedSize, std::int64_t serverSize) {
  return "Hiba történt a fájlok Internetről való letöltése közben.\r\n\r\nMéret eltérés (" + std::string(packName) +
         ")\r\n\r\nVárt méret " + std::to_string(expectedSize) + " byte\r\nValós méret " +
         std::to_string(serverSize) + " byte\r\n\r\nKérem próbálja később letölteni a frissítéseket!";
}

std::string ChecksumReport(std::string_view checksumErrorText, std::string_view packName) {
  return std::string(checksumErrorText) + "\r\n\r\n" + std::string(packName);
}

// The two paths appear as given, joined by " -> ".
std::string PackageNotMovedReport(std::string_view downloadErrorText, std::string_view source,
                                  std::string_view target) {
  return std::string(downloadErrorText) + "\r\n\r\nA letöltött csomag nem helyezhető át: " + std::string(source) +
         " -> " + std::string(target);
}

}  // namespace kv::installer
