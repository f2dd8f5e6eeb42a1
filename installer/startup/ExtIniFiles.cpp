#include "ExtIniFiles.h"

#include <set>

#include "TextEncoding.h"

namespace kv::installer {

namespace {

ini::IniFile Load(const std::string& fileName) {
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return ini::IniFile();
  // The engine's INI files are ANSI (code page 1250); inside, text is UTF-8.
  return ini::IniFile(text::Cp1250ToUtf8(bytes));
}

}  // namespace

TExtIniFile::TExtIniFile(std::string fileName, bool autoUpdate)
    : ini::IniFile(Load(fileName)), fileName_(std::move(fileName)), autoUpdate_(autoUpdate) {}

TExtIniFile::~TExtIniFile() {
  if (!autoUpdate_ || !Modified()) return;
  try {
    UpdateFile();
  } catch (const std::exception&) {
    // See the class comment: writers report this through UpdateFile().
  }
}

delphi::DateTime TExtIniFile::ReadDateTime(std::string_view section, std::string_view key,
                                           delphi::DateTime fallback) const {
  return IniFile::ReadDateTime(section, key, fallback, delphi::HungarianFormatSettings());
}

namespace {

// The numbers first to first + count - 1 whose entry "<prefix><n>" or
// "<prefix><n>.<name>" is a key of the lines, ascending; blank values count
// only when asked. Numbers are written without leading zeros, as the
// numbered keys are read.
std::vector<int> NumbersPresent(const std::vector<std::string>& lines, std::string_view prefix, int first, int count,
                                bool blankCounts) {
  std::set<int> numbers;
  if (count <= 0) return {};
  const long long last = static_cast<long long>(first) + count - 1;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals < prefix.size()) continue;
    if (!blankCounts && text::IsBlank(std::string_view(line).substr(equals + 1))) continue;
    const std::string_view key = std::string_view(line).substr(0, equals);
    if (!text::EqualsNoCase(key.substr(0, prefix.size()), prefix)) continue;
    std::size_t end = prefix.size();
    while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
    const std::string_view digits = key.substr(prefix.size(), end - prefix.size());
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) continue;
    if (end < key.size() && key[end] != '.') continue;
    const long long n = std::stoll(std::string(digits));
    if (n >= first && n <= last) numbers.insert(static_cast<int>(n));
  }
  return {numbers.begin(), numbers.end()};
}

}  // namespace

std::vector<std::string> TExtIniFile::ReadSectionLines(std::string_view section,
                                                       int maxCount) const {
  int count = ReadInteger(section, "Count", 0);
  if (maxCount != 0 && maxCount < count) count = maxCount;
  const std::vector<int> present = NumbersPresent(ReadSectionValues(section), "Line", 0, count, true);
  std::vector<std::string> lines;
  lines.reserve(present.size() * 2);
  int expected = 0;  // the number that follows the last line taken
  for (const int n : present) {
    // Missing numbers read as one empty line, however many there are: a
    // far-out number behind a damaged Count must not make a line of each.
    if (n != expected) lines.emplace_back();
    lines.push_back(ReadString(section, "Line" + std::to_string(n), ""));
    expected = n + 1;
  }
  return lines;
}

std::vector<int> TExtIniFile::NumberedEntries(std::string_view section, std::string_view prefix, int first) const {
  return NumbersPresent(ReadSectionValues(section), prefix, first, ReadInteger(section, "Count", 0), false);
}

void TExtIniFile::UpdateFile() {
  if (!Modified()) return;
  WriteFileBytes(fileName_, text::Utf8ToCp1250(ToText()));
  ClearModified();
}

}  // namespace kv::installer
