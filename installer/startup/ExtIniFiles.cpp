#include "ExtIniFiles.h"

#include <algorithm>

#include "TextEncoding.h"

namespace kv::installer {

namespace {

ini::IniFile Load(const std::string& fileName) {
  std::string text;
  {
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes)) return ini::IniFile();
    // The engine's INI files are ANSI (code page 1250); inside, text is
    // UTF-8. The file's bytes go before the text is parsed.
    text = text::Cp1250ToUtf8(bytes);
  }
  return ini::IniFile(std::move(text));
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
std::vector<int> NumbersPresent(const ini::IniFile& file, std::string_view section, std::string_view prefix, int first,
                                int count, bool blankCounts) {
  std::vector<int> numbers;
  if (count <= 0) return {};
  const long long last = static_cast<long long>(first) + count - 1;
  file.ForEachLine(section, [&](std::string_view key, std::string_view value, bool pair) {
    if (!pair || key.size() < prefix.size()) return;
    if (!blankCounts && text::IsBlank(value)) return;
    if (!text::EqualsNoCase(key.substr(0, prefix.size()), prefix)) return;
    std::size_t end = prefix.size();
    while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
    const std::string_view digits = key.substr(prefix.size(), end - prefix.size());
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return;
    if (end < key.size() && key[end] != '.') return;
    long long n = 0;
    for (const char d : digits) n = n * 10 + (d - '0');
    // A number's keys follow one another: most repeats are neighbours.
    if (n >= first && n <= last && (numbers.empty() || numbers.back() != n)) numbers.push_back(static_cast<int>(n));
  });
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace

std::vector<std::string> TExtIniFile::ReadSectionLines(std::string_view section,
                                                       int maxCount) const {
  int count = ReadInteger(section, "Count", 0);
  if (maxCount != 0 && maxCount < count) count = maxCount;
  const std::vector<int> present = NumbersPresent(*this, section, "Line", 0, count, true);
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
  return NumbersPresent(*this, section, prefix, first, ReadInteger(section, "Count", 0), false);
}

void TExtIniFile::UpdateFile() {
  if (!Modified()) return;
  WriteFileBytes(fileName_, text::Utf8ToCp1250(ToText()));
  ClearModified();
}

}  // namespace kv::installer
