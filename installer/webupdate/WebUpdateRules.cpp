/*
 * Rules for the web update's download path, with no system calls: URL joining, dotted-version
 * tests, the header-file comparison, size and speed texts in the Hungarian number format, and the
 * text of each failure. WebScriptProblem checks a served script before it is parsed as the run's
 * script. WebComponentsProblem then checks the components read from that script. Each returns the
 * reason as text, and a script's reason is meant for UnusableWebScriptReport. No function here
 * keeps state, so the functions can be called in any order.
 */
#include "WebUpdateRules.h"

#include <algorithm>
#include <iterator>

#include "DelphiFormat.h"
#include "IniFile.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "w32Utils.h"

namespace kv::installer {

std::string WebFileUrl(std::string_view baseUrl, std::string_view fileName) {
  return IncludeTrailingChar(baseUrl, '/') + std::string(fileName);
}

// The engine test reuses the file-version rule, so an empty required version never asks for a
// newer engine.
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

// Trimming and lower-casing are used only for the prefix test at position 0. The line is returned
// as it stands, so its leading blanks take part in SameLastModified's comparison.
std::string LastModifiedLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (text::AsciiLower(text::Trim(line)).rfind("last-modified:", 0) == 0) return line;
  }
  return {};
}

bool SameLastModified(const std::vector<std::string>& linesA, const std::vector<std::string>& linesB) {
  // An empty list stands for a header file that was missing or unreadable, so the package never
  // counts as unchanged. Two non-empty lists that both lack the line each yield an empty text, so
  // they compare equal.
  if (linesA.empty() || linesB.empty()) return false;
  return text::AsciiLower(LastModifiedLine(linesA)) == text::AsciiLower(LastModifiedLine(linesB));
}

// Example: 1536 bytes / 1024 = 1.5, formatted with two decimals as "1.50 KB"; the Hungarian
// settings supply the separators.
std::string KiloBytesText(double bytes) {
  return delphi::Format("%.2n KB", {bytes / 1024.0}, delphi::HungarianFormatSettings());
}

std::string AverageSpeedText(std::int64_t bytesSoFar, std::uint32_t elapsedMs) {
  // Clamping elapsedMs to at least 1 keeps the divisor above zero. For example, 1024 bytes at 0 ms
  // reads as 1 KB over 0.001 s, which is 1000 KB/s; 2048 bytes over 2000 ms gives 1.00 KB/s.
  const double seconds = static_cast<double>(std::max<std::uint32_t>(elapsedMs, 1)) / 1000.0;
  return delphi::Format("%.2n KB/s", {(static_cast<double>(bytesSoFar) / 1024.0) / seconds},
                        delphi::HungarianFormatSettings());
}

DownloadErrorTexts MakeDownloadErrorTexts(DownloadStep step, std::string_view downloadErrorText,
                                          std::string_view message, std::string_view fileUrl) {
  const std::string head(downloadErrorText), msg(message);
  // The script and package steps join head and message with different line breaks in the dialog
  // and the report. The step that uses "\r\n\n" for the dialog uses "\r\n\r\n" for the report, and
  // the other step swaps them. The header step appends the file URL directly after the message and
  // uses one text for both.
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
  // Package falls out of the switch to here, and so would any value outside the three enumerators.
  return {head + "\r\n\r\n" + msg, head + "\r\n\n" + msg};
}

namespace {

// "[name]" after trimming, as the script reader takes a section line.
bool IsSectionLine(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

std::optional<std::string> WebScriptProblem(std::string_view scriptBytes) {
  std::string_view bytes = scriptBytes;
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  // A UTF-8 byte order mark is skipped so the blank test and the first-line test see the text
  // after it. The remaining bytes are still converted as CP1250 below.
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) bytes.remove_prefix(kUtf8Mark.size());
  if (text::IsBlank(bytes)) return std::string("\xC3\xBCres.");
  // Only the first line that is neither blank nor a ";" comment is examined. It must be a
  // "[section]" line, and the loop stops after it, so later lines are left to the INI reader.
  for (const std::string& raw : text::SplitLines(bytes)) {
    const std::string line = text::Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    if (!IsSectionLine(line)) {
      return std::string("nem telep\xC3\xADt\xC3\xA9si le\xC3\xADr\xC3\xA1s (p\xC3\xA9ld\xC3\xA1ul egy "
                         "HTML-oldal).");
    }
    break;
  }
  // The script is queried as CP1250 text converted to UTF-8, the same bytes the line scan just
  // checked.
  const ini::IniFile script{text::Cp1250ToUtf8(bytes)};
  // An empty [Files] section says no more than a missing one.
  if (script.SectionLineCount("Files") == 0) return std::string("nincs benne [Files] szakasz.");
  // The default of 0 covers an absent Count. The tests show that a non-numeric Count also lands
  // here, as do zero and negative values.
  if (script.ReadInteger("Files", "Count", 0) < 1) {
    return std::string("a [Files] szakasz\xC3\xA1" "ban nincs \xC3\xA9rv\xC3\xA9nyes Count (legal\xC3\xA1" "bb 1 "
                       "f\xC3\xA1jl).");
  }
  return std::nullopt;
}

std::optional<std::string> WebComponentsProblem(const std::vector<TComponentRecord>& components,
                                                bool installerUpdateRequired) {
  // The check list shows a component only when it has a size.
  const auto listed = [](const TComponentRecord& c) { return c.Size != 0; };
  // Any nonzero size counts as listed, including a negative one. An empty vector has no listed
  // component and gets this answer.
  if (std::none_of(components.begin(), components.end(), listed)) {
    return std::string("nem k\xC3\xADn\xC3\xA1l egyetlen telep\xC3\xADthet\xC5\x91 \xC3\xB6sszetev\xC5\x91t "
                       "sem.");
  }
  // The engine's own update must be a listed component whose PackName equals kWebSetupPackName
  // exactly. The tests show that a size-0 "websetup" and a "WebSetup" in other letter case do not
  // count.
  if (installerUpdateRequired &&
      std::none_of(components.begin(), components.end(),
                   [&](const TComponentRecord& c) { return listed(c) && c.PackName == kWebSetupPackName; })) {
    return std::string("\xC3\xBAjabb telep\xC3\xADt\xC5\x91motort k\xC3\xA9r, de a friss\xC3\xADt\xC3\xA9s\xC3\xA9t "
                       "(websetup \xC3\xB6sszetev\xC5\x91) nem k\xC3\xADn\xC3\xA1lja.");
  }
  return std::nullopt;
}

std::string UnusableWebScriptReport(std::string_view downloadErrorText, std::string_view problem) {
  std::string report;
  // A blank download error text makes the report start directly with the script problem, without
  // the blank-line separator.
  if (!text::IsBlank(downloadErrorText)) report = std::string(downloadErrorText) + "\r\n\r\n";
  return report + "A friss\xC3\xADt\xC3\xA9si le\xC3\xADr\xC3\xA1s (download.inf) nem haszn\xC3\xA1lhat\xC3\xB3: " +
         std::string(problem);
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
