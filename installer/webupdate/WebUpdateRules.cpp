#include "WebUpdateRules.h"

#include <algorithm>
#include <iterator>

#include "DelphiFormat.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {

std::string WebFileUrl(std::string_view baseUrl, std::string_view fileName) {
  return IncludeTrailingChar(baseUrl, '/') + std::string(fileName);
}

bool InstallerOlderThanRequired(std::string_view ownVersion, std::string_view requiredVersion) {
  return InstalledVersionOlder(ownVersion, requiredVersion);
}

bool InstalledVersionOlder(std::string_view installedVersion, std::string_view scriptVersion) {
  if (scriptVersion.empty()) return false;
  return CompareDottedVersions(installedVersion, scriptVersion) < 0;
}

std::string UnsafePackNameReport(std::string_view downloadErrorText, std::string_view packName) {
  return std::string(downloadErrorText) + "\r\n\r\nA(z) \"" + std::string(packName) +
         "\" csomagnév nem érvényes fájlnév, ezért a csomag nem tölthető le.";
}

std::string LastModifiedLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (text::AsciiLower(text::Trim(line)).rfind("last-modified:", 0) == 0) return line;
  }
  return {};
}

bool SameLastModified(const std::vector<std::string>& linesA, const std::vector<std::string>& linesB) {
  if (linesA.empty() || linesB.empty()) return false;
  return text::AsciiLower(LastModifiedLine(linesA)) == text::AsciiLower(LastModifiedLine(linesB));
}

std::string KiloBytesText(double bytes) {
  return delphi::Format("%.2n KB", {bytes / 1024.0}, delphi::HungarianFormatSettings());
}

std::string AverageSpeedText(std::int64_t bytesSoFar, std::uint32_t elapsedMs) {
  const double seconds = static_cast<double>(std::max<std::uint32_t>(elapsedMs, 1)) / 1000.0;
  return delphi::Format("%.2n KB/s", {(static_cast<double>(bytesSoFar) / 1024.0) / seconds},
                        delphi::HungarianFormatSettings());
}

DownloadErrorTexts MakeDownloadErrorTexts(DownloadStep step, std::string_view downloadErrorText,
                                          std::string_view message, std::string_view fileUrl) {
  const std::string head(downloadErrorText), msg(message);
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

std::string SizeMismatchReport(std::string_view packName, std::int64_t expectedSize, std::int64_t serverSize) {
  return "Hiba történt a fájlok Internetről való letöltése közben.\r\n\r\nMéret eltérés (" + std::string(packName) +
         ")\r\n\r\nVárt méret " + std::to_string(expectedSize) + " byte\r\nValós méret " +
         std::to_string(serverSize) + " byte\r\n\r\nKérem próbálja később letölteni a frissítéseket!";
}

std::string ChecksumReport(std::string_view checksumErrorText, std::string_view packName) {
  return std::string(checksumErrorText) + "\r\n\r\n" + std::string(packName);
}

std::string PackageNotMovedReport(std::string_view downloadErrorText, std::string_view source,
                                  std::string_view target) {
  return std::string(downloadErrorText) + "\r\n\r\nA letöltött csomag nem helyezhető át: " + std::string(source) +
         " -> " + std::string(target);
}

}  // namespace kv::installer
