/*
 * Portable half of the engine's system helpers. It turns engine paths (UTF-8 with backslashes)
 * into filesystem paths and splits file names, extensions and folders out of Windows paths. It
 * compares dotted versions as numbers, splits and searches command lines, builds version records
 * and reads font descriptions. The four folder variables live in one function-local static that
 * SetFolderGlobals fills; until it runs, the accessors return empty strings. The parameter
 * look-ups expect a vector shaped like SplitCommandLine's output, whose element 0 they never
 * examine.
 */
#include "w32Utils.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "DelphiFormat.h"
#include "FilePath.h"
#include "TextEncoding.h"

namespace kv::installer {

// On Windows the text goes to PathFromUtf8 unchanged; elsewhere each backslash becomes a slash
// first, so "C:\a\b" becomes "C:/a/b".
std::filesystem::path ToFsPath(const std::string& enginePath) {
#ifdef _WIN32
  return PathFromUtf8(enginePath);
#else
  std::string path = enginePath;
  for (auto& c : path) {
    if (c == '\\') c = '/';
  }
  return PathFromUtf8(path);
#endif
}

bool LocalFileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a missing path or a failed query return false instead of
  // throwing.
  return std::filesystem::is_regular_file(ToFsPath(path), ec);
}

bool LocalFolderExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(ToFsPath(path), ec);
}

std::string_view FileNameOf(std::string_view path, std::string_view separators) {
  // With the default separators "C:foo.txt" gives "foo.txt"; a path with no separator is all name.
  const std::size_t cut = path.find_last_of(separators);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view ExtensionOf(std::string_view path, std::string_view separators) {
  const std::string_view name = FileNameOf(path, separators);
  // The dot is searched only within the name, so "C:\a.b\c" has no extension, "x.tar.gz" gives
  // ".gz" and "name." gives ".".
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string FolderPartOf(const std::string& path) {
  // The separator stays in the result: "C:\a\b" gives "C:\a\", "C:x" gives "C:", and "x" gives an
  // empty string.
  const auto pos = path.find_last_of("\\:");
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

namespace {

struct Folders {
  std::string windowsDir, systemDir, tempDir, programDir;
};

// A function-local static is built on first use, so accessors called during other static
// initialisation still find it.
Folders& FolderGlobals() {
  static Folders folders;
  return folders;
}

// The unsigned cast keeps UTF-8 bytes (0x80 and above) from counting as separators; only space and
// control characters separate.
bool Separates(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Separates(s.front())) s.remove_prefix(1);
  while (!s.empty() && Separates(s.back())) s.remove_suffix(1);
  return s;
}

// A dotted version made of numbers only ("2.5.4.26856").
bool SplitNumericVersion(std::string_view text, std::vector<std::string_view>& parts) {
  // An empty part ("2..5", ".5", "5.") or any non-digit fails the whole split. The parts point
  // into `text`, so it must outlive them.
  parts.clear();
  if (text.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    parts.push_back(part);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Compares two digit strings as numbers of any length.
int CompareNumbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // Leading zeros are already stripped ("007" to "7", "000" to "0"), so the longer digit string is
  // the larger number. Parts of any length compare without overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

int CompareDottedVersions(std::string_view a, std::string_view b) {
  std::vector<std::string_view> left, right;
  // If either side is not purely numeric, both compare byte-wise as text; "2.5" against "2.5a" is
  // a text comparison.
  if (!SplitNumericVersion(a, left) || !SplitNumericVersion(b, right)) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const std::size_t n = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int c = CompareNumbers(i < left.size() ? left[i] : "0", i < right.size() ? right[i] : "0");
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

const std::string& WindowsDir() { return FolderGlobals().windowsDir; }
const std::string& SystemDir() { return FolderGlobals().systemDir; }
const std::string& TempDir() { return FolderGlobals().tempDir; }
const std::string& ProgramDir() { return FolderGlobals().programDir; }

void SetFolderGlobals(std::string windowsDir, std::string systemDir, std::string tempDir,
                      std::string programDir) {
  Folders& f = FolderGlobals();
  f.windowsDir = std::move(windowsDir);
  f.systemDir = std::move(systemDir);
  f.tempDir = std::move(tempDir);
  f.programDir = std::move(programDir);
  // AppendTrailingChar leaves an empty string empty, so a folder that was not given stays ""
  // rather than becoming "\".
  for (std::string* dir : {&f.windowsDir, &f.systemDir, &f.tempDir, &f.programDir})
    AppendTrailingChar(*dir, '\\');
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> params;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < line.size() && Separates(line[i])) ++i;
      // A pair of quotes standing alone between blanks is skipped like a blank, so `a "" b` gives
      // "a" and "b", not an empty parameter.
      if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    if (i >= line.size()) break;
    std::string param;
    while (i < line.size() && !Separates(line[i])) {
      // Quotes group and are dropped within one parameter: `a"b c"d` gives "ab cd". An unclosed
      // quote takes the rest of the line.
      if (line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') param += line[i++];
        if (i < line.size()) ++i;
      } else {
        param += line[i++];
      }
    }
    params.push_back(std::move(param));
  }
  return params;
}

bool HasParam(const std::vector<std::string>& params, std::string_view switchText) {
  // The scan starts at 1, so the program is never matched; a vector holding only the program gives
  // false.
  for (std::size_t i = 1; i < params.size(); ++i)
    if (text::EqualsNoCase(params[i], switchText)) return true;
  return false;
}

int FindParamPrefix(const std::vector<std::string>& params, std::string_view prefix) {
  for (std::size_t i = 1; i < params.size(); ++i)
    if (StartsWithNoCase(params[i], prefix)) return static_cast<int>(i);
  // 0 can mean "none" because index 0 is never searched.
  return 0;
}

std::string GetParamValue(const std::vector<std::string>& params, std::string_view prefix) {
  const int index = FindParamPrefix(params, prefix);
  // The prefix matches without regard to case, but the value keeps it: prefix "installDrive=" on
  // "INSTALLDRIVE=c" gives "c".
  return index == 0 ? std::string() : params[index].substr(prefix.size());
}

std::string RunCommandLine(std::string_view program, std::string_view parameters) {
  std::string line(program);
  line += ' ';
  line += parameters;
  // Trimming drops the blank added for empty parameters: "setup.exe" plus "" gives "setup.exe".
  return std::string(Trim(line));
}

TVersionRecord MakeVersionRecord(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS,
                                 std::uint32_t productVersionMS, std::uint32_t productVersionLS,
                                 VersionTextFrom textFrom) {
  TVersionRecord r;
  r.Valid = true;
  // Each 32-bit half packs two 16-bit numbers, high word first: 0x00020005 gives 2 and 5.
  r.ProductMajor = static_cast<std::uint16_t>(productVersionMS >> 16);
  r.ProductMinor = static_cast<std::uint16_t>(productVersionMS & 0xFFFF);
  r.ProductRelease = static_cast<std::uint16_t>(productVersionLS >> 16);
  r.ProductBuild = static_cast<std::uint16_t>(productVersionLS & 0xFFFF);
  r.FileMajor = static_cast<std::uint16_t>(fileVersionMS >> 16);
  r.FileMinor = static_cast<std::uint16_t>(fileVersionMS & 0xFFFF);
  r.FileRelease = static_cast<std::uint16_t>(fileVersionLS >> 16);
  r.FileBuild = static_cast<std::uint16_t>(fileVersionLS & 0xFFFF);
  const bool fromFile = textFrom == VersionTextFrom::File;
  // The text uses major and release (the third part), not minor. Product MS 0x00020005 and LS
  // 0x000468E8 (2.5.4.26856) give "2.04", since %.2d pads to two digits.
  r.VersionText = delphi::Format(
      "%d.%.2d",
      {static_cast<int>(fromFile ? r.FileMajor : r.ProductMajor),
       static_cast<int>(fromFile ? r.FileRelease : r.ProductRelease)},
      delphi::HungarianFormatSettings());
  return r;
}

void ParseFontSpec(std::string_view spec, ScriptFont& font) {
  // The copy is consumed one ";" field at a time in fixed order; once it runs out, ExtractToken
  // returns empty strings and the defaults apply.
  std::string rest(spec);
  font.Color = static_cast<std::uint32_t>(delphi::StrToIntDef(ExtractToken(rest, ";"), 0));
  font.Height = delphi::StrToIntDef(ExtractToken(rest, ";"), font.Height);
  font.Name = ExtractToken(rest, ";");
  font.Size = delphi::StrToIntDef(ExtractToken(rest, ";"), 10);
  font.Bold = ExtractToken(rest, ";") == "1";
  font.Italic = ExtractToken(rest, ";") == "1";
  font.Underline = ExtractToken(rest, ";") == "1";
  font.StrikeOut = ExtractToken(rest, ";") == "1";
}

int FontHeightForSize(int size, int pixelsPerInch) {
  // The system's MulDiv: rounded half away from zero.
  const long long product = static_cast<long long>(size) * pixelsPerInch;
  // MulDiv(size, ppi, 72) with halves rounded away from zero in 64 bits: size 10 at 96 dpi gives
  // 996 / 72 = 13, returned as -13.
  const long long rounded = product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72);
  return -static_cast<int>(rounded);
}

std::string ExtractToken(std::string& text, std::string_view delimiter) {
  // An empty delimiter counts as absent, so the whole text is taken.
  const std::size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  std::string token;
  if (at == std::string::npos) {
    token = std::move(text);
    // Cleared explicitly because a moved-from string is not guaranteed empty.
    text.clear();
  } else {
    token = text.substr(0, at);
    // The delimiter goes with the token: "a;;b" gives "a" and leaves ";b".
    text.erase(0, at + delimiter.size());
  }
  return token;
}

std::string IncludeTrailingChar(std::string_view text, char c) {
  std::string out(text);
  AppendTrailingChar(out, c);
  return out;
}

void AppendTrailingChar(std::string& text, char c) {
  if (!text.empty() && text.back() != c) text += c;
}

std::string ExcludeTrailingChar(std::string_view text, char c) {
  // Only one character is removed: "a\\" becomes "a\".
  if (!text.empty() && text.back() == c) text.remove_suffix(1);
  return std::string(text);
}

std::string CollapseRepeatedChar(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
    if (!(ch == c && !out.empty() && out.back() == c)) out += ch;
  return out;
}

int Min(int a, int b) { return a < b ? a : b; }

}  // namespace kv::installer
