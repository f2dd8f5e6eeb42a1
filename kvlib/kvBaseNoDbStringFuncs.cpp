/*
 * Implements the header's text routines: trimming and the upper-cased comparison key, UTF-16 unit
 * counting and filtering, suffixes, list lookups, NAME=value command-line options, the log time
 * stamp, GUID text, code page conversion and whole-file reading and writing. Routines that count,
 * filter or take positions convert to UTF-16 units and back, while trimming, digits, quotes and
 * command-line splitting work on the UTF-8 bytes directly; this keeps multi-byte characters whole,
 * because every byte of one is 0x80 or above. The list lookups and checkAppParam share
 * uppercaseTrim as their one comparison key. The file routines build on textToLines and on the
 * code page conversions, which reach the system through a TextSystemCalls object.
 */
#include "kvBaseNoDbStringFuncs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "SystemErrors.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbTextSystem.h"

namespace kv::kvlib {
namespace {

// Compares the byte as unsigned, so UTF-8 bytes of non-ASCII characters (0x80 and up) never count
// as blanks.
bool isControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::u16string units(std::string_view utf8) { return text::Utf8ToUtf16(utf8); }

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Keeps each UTF-16 unit the predicate accepts, in order. Example: charFilter("-", "a-b") gives
// "ab", and charFilterPositive("-", "a-b") gives "-".
template <typename Keep>
std::string filterUnits(std::string_view text, Keep keep) {
  std::u16string out;
  for (char16_t c : units(text)) {
    if (keep(c)) out.push_back(c);
  }
  return text::Utf16ToUtf8(out);
}

}  // namespace

// Works inward from both ends; a text made only of blanks gives an empty string. Example: "
// \tab\r\n" gives "ab".
std::string trimControls(std::string_view str) {
  size_t b = 0, e = str.size();
  while (b < e && isControlOrBlank(str[b])) ++b;
  while (e > b && isControlOrBlank(str[e - 1])) --e;
  return std::string(str.substr(b, e - b));
}

std::string uppercaseTrim(std::string_view str) { return text::AsciiUpper(trimControls(str)); }

// Counts single UTF-16 units, so a character outside the BMP, which takes two units, cannot be
// counted with one `c`.
int charCount(char16_t c, std::string_view s) {
  const std::u16string u = units(s);
  return static_cast<int>(std::count(u.begin(), u.end(), c));
}

std::string charFilter(std::string_view filter, std::string_view text) {
  const std::u16string f = units(filter);
  return filterUnits(text, [&](char16_t c) { return f.find(c) == std::u16string::npos; });
}

std::string charFilterPositive(std::string_view filterIN, std::string_view text) {
  const std::u16string f = units(filterIN);
  return filterUnits(text, [&](char16_t c) { return f.find(c) != std::u16string::npos; });
}

std::string OnlyNumbers(std::string_view str) {
  std::string out;
  for (char c : str) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

// The digits are collected from the whole text first, so "a1b2" gives 12. The check runs after
// every digit, which keeps `n` at most the 32-bit maximum before the next multiply, so the 64-bit
// value cannot overflow: "2147483647" passes and "2147483648" returns false with `value`
// untouched.
bool digitsToInt(std::string_view text, std::int32_t& value) {
  const std::string digits = OnlyNumbers(text);
  if (digits.empty()) return false;
  std::int64_t n = 0;
  for (char c : digits) {
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<std::int32_t>::max()) return false;
  }
  value = static_cast<std::int32_t>(n);
  return true;
}

// Example: Legyenavege("\\", "C:\\dir") gives "C:\\dir\\", while Legyenavege(".TXT", "a.txt")
// returns "a.txt" unchanged.
std::string Legyenavege(std::string_view mi, std::string_view minek) {
  if (minek.empty()) return std::string(mi);
  if (endsWithNoCase(minek, mi)) return std::string(minek);
  return std::string(minek) + std::string(mi);
}

// Strips repeatedly, so ("/", "a//") gives "a".
std::string neLegyenAVege(std::string_view mi, std::string_view minek) {
  if (mi.empty()) return std::string(minek);  // nothing to strip; avoids an endless loop
  while (endsWithNoCase(minek, mi)) minek.remove_suffix(mi.size());
  return std::string(minek);
}

// An empty separator counts as no match. Example: ("a=b=c", "=") returns "a" with `vege` = "b=c".
std::string separateStr(std::string_view teljes, std::string_view separator, std::string& vege) {
  const size_t p = separator.empty() ? std::string_view::npos : teljes.find(separator);
  if (p == std::string_view::npos) {
    vege.clear();
    return std::string(teljes);
  }
  vege = std::string(teljes.substr(p + separator.size()));
  return std::string(teljes.substr(0, p));
}

// The length is computed in 64 bits so extreme int arguments cannot overflow. Example: "héllo"
// from 2 to 4 gives "éll"; from -1 to 3 the count is 5 and the start 0, giving "héllo".
std::string copyByFirstPosLastPos(std::string_view s, int firstPos, int lastPos) {
  const std::u16string u = units(s);
  const long long count = static_cast<long long>(lastPos) - firstPos + 1;
  if (count <= 0) return {};
  // A start below 1 counts from the first character, with the same length.
  const long long start = std::max<long long>(firstPos, 1) - 1;
  if (start >= static_cast<long long>(u.size())) return {};
  const long long n = std::min<long long>(count, static_cast<long long>(u.size()) - start);
  return text::Utf16ToUtf8(std::u16string_view(u).substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

// The first match wins; `foundValue` gets the item's trimmed, upper-cased key, not its raw text.
int getListIndex_caseInSensitive(const TStrings& L, std::string_view listItemToFind, std::string& foundValue) {
  const std::string key = uppercaseTrim(listItemToFind);
  for (size_t i = 0; i < L.size(); ++i) {
    std::string itemKey = uppercaseTrim(L[i]);
    if (itemKey == key) {
      foundValue = std::move(itemKey);
      return static_cast<int>(i);
    }
  }
  return -1;
}

int getListIndex_caseInSensitive(const TStrings& L, std::string_view strToFind) {
  std::string ignored;
  return getListIndex_caseInSensitive(L, strToFind, ignored);
}

// An item without "=" is compared as a whole name and, when it matches, leaves `foundValue` empty.
int getListIndexByItemName_caseInSensitive(const TStrings& L, std::string_view nameToFind,
                                           std::string& foundValue) {
  const std::string key = uppercaseTrim(nameToFind);
  for (size_t i = 0; i < L.size(); ++i) {
    std::string value;
    const std::string name = separateStr(L[i], "=", value);
    if (uppercaseTrim(name) == key) {
      foundValue = std::move(value);
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string bool2str(bool b, bool useboolstr) {
  if (useboolstr) return b ? "true" : "false";
  return b ? "1" : "0";
}

// The three bytes of U+201D are skipped together; only that right quotation mark goes, so U+201C
// stays.
std::string removeAllQuoteChar(std::string_view str) {
  static constexpr std::string_view kRightDoubleQuote = "\xE2\x80\x9D";  // U+201D
  std::string out;
  out.reserve(str.size());
  for (size_t i = 0; i < str.size(); ++i) {
    if (str[i] == '"' || str[i] == '\'') continue;
    if (str.substr(i, 3) == kRightDoubleQuote) {
      i += 2;
      continue;
    }
    out += str[i];
  }
  return out;
}

// Example: `prog "a b" c""d ""` gives "prog", "a b" and "cd": quotes join blanks into an argument,
// an empty pair inside an argument adds nothing, and a trailing empty pair adds no argument.
TStrings splitCommandLine(std::string_view commandLine) {
  TStrings args;
  size_t p = 0;
  const size_t n = commandLine.size();
  auto at = [&](size_t i) { return i < n ? commandLine[i] : '\0'; };
  for (;;) {
    // Separators, and empty "" pairs between arguments, are skipped.
    for (;;) {
      while (p < n && isControlOrBlank(commandLine[p])) ++p;
      // Only a pair at the start of an argument is skipped here, so `""x` gives the argument "x".
      if (at(p) == '"' && at(p + 1) == '"') {
        p += 2;
      } else {
        break;
      }
    }
    if (p >= n) break;
    std::string arg;
    while (p < n && !isControlOrBlank(commandLine[p])) {
      if (commandLine[p] == '"') {
        ++p;
        while (p < n && commandLine[p] != '"') arg += commandLine[p++];
        // An unclosed quote takes everything to the end of the line, blanks included.
        if (p < n) ++p;
      } else {
        arg += commandLine[p++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

TStrings appArguments(TextSystemCalls& system) { return splitCommandLine(system.CommandLine()); }

// Starts at 1 to pass over the program's name. The key ends in "=", so "MODEX=1" does not match
// "Mode". Example: the argument `mode="fast"` gives the value "fast".
bool checkAppParam(const TStrings& args, std::string_view paramName, std::string& paramValue) {
  const std::string key = uppercaseTrim(paramName) + "=";
  for (size_t i = 1; i < args.size(); ++i) {
    if (uppercaseTrim(args[i]).starts_with(key)) {
      std::string value;
      separateStr(args[i], "=", value);
      paramValue = removeAllQuoteChar(value);
      return true;
    }
  }
  return false;
}

bool checkAppParam(std::string_view paramName, std::string& paramValue) {
  return checkAppParam(appArguments(), paramName, paramValue);
}

// checkAppParam leaves `value` alone when nothing matches, so the default comes back unchanged.
std::string getAppParamValue(const TStrings& args, std::string_view paramName, std::string_view defaultValue) {
  std::string value(defaultValue);
  checkAppParam(args, paramName, value);
  return value;
}

std::string getAppParamValue(std::string_view paramName, std::string_view defaultValue) {
  return getAppParamValue(appArguments(), paramName, defaultValue);
}

// A separator whose first unit is 0x80 or above cannot be narrowed to one char without changing
// it.
char localTimeSeparator(char fallback, TextSystemCalls& system) {
  // The format takes one byte: a separator outside ASCII has none.
  const std::u16string separator = system.TimeSeparator();
  return !separator.empty() && separator[0] < 0x80 ? static_cast<char>(separator[0]) : fallback;
}

// Only this local copy of the default settings gets the locale's separator.
std::string getActTs(delphi::DateTime now) {
  delphi::FormatSettings settings = delphi::DefaultFormatSettings();
  settings.timeSeparator = localTimeSeparator(settings.timeSeparator);
  return delphi::FormatDateTime("yyyy.mm.dd hh:nn:ss.zzz", now, settings);
}

std::string getActTs() { return getActTs(delphi::NowLocal()); }

// Example: "a\r\nb\rc\n" gives "a", "b", "c"; "a\n\nb" gives "a", "", "b"; an empty text gives an
// empty list.
TStrings textToLines(std::string_view text) {
  TStrings lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR followed by LF is one line break, not two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// An empty list gives an empty string; every line, the last included, ends in CR LF.
std::string linesToText(const TStrings& lines) {
  std::string out;
  for (const auto& line : lines) out.append(line).append("\r\n");
  return out;
}

// 38 characters plus the terminator fit exactly; every field is written as upper-case hex padded
// with zeros to its full width.
std::string getGuid(TextSystemCalls& system) {
  Guid guid;
  if (!system.NewGuid(guid)) return {};
  char text[39];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(guid.data1), guid.data2, guid.data3, guid.data4[0], guid.data4[1],
                guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

std::string utf8ToSystemAnsi(std::string_view utf8, TextSystemCalls& system) {
  if (utf8.empty()) return {};
  const unsigned codePage = system.AnsiCodePage();
  // A character the code page lacks becomes its default character, never a
  // look-alike letter; UTF-8 holds every character, and the system refuses
  // that request for it.
  return system.FromUtf16(codePage, codePage != kCodePageUtf8, text::Utf8ToUtf16(utf8));
}

// An empty text returns before the system is called.
std::string systemAnsiToUtf8(std::string_view ansi, TextSystemCalls& system) {
  if (ansi.empty()) return {};
  return text::Utf16ToUtf8(system.ToUtf16(system.AnsiCodePage(), ansi));
}

// Pure ASCII is valid UTF-8, so it is returned unchanged.
std::string utf8OrSystemAnsiToUtf8(std::string_view bytes) {
  return text::IsValidUtf8(bytes) ? std::string(bytes) : systemAnsiToUtf8(bytes);
}

// The text is split and joined again, so a lone CR or LF becomes CR LF and a final break adds no
// empty line; each line is converted on its own. Returns true on every path that does not throw.
bool StrSaveToFile(std::string_view Str, std::string_view Fn) {
  std::string bytes;
  for (const std::string& line : textToLines(Str)) {
    bytes += utf8ToSystemAnsi(line);
    bytes += "\r\n";
  }
  // Truncates any file already at that path.
  std::ofstream out(fsPath(Fn), std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("StrSaveToFile > " +
                             sys::FileFailureText(sys::FileOperation::Create, std::string(Fn), sys::LastError()));
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  // The error code is read right after the flush, before close runs; the later message falls back
  // to the code read after close only when this one is zero.
  const unsigned long code = out ? 0 : sys::LastError();
  out.close();
  // Also catches a failure that only close reports.
  if (!out) {
    throw std::runtime_error("StrSaveToFile > " + sys::FileFailureText(sys::FileOperation::Write, std::string(Fn),
                                                                        code ? code : sys::LastError()));
  }
  return true;
}

void loadTextFile(std::string_view fn, TStrings& dest, bool& isAnsi) {
  dest.clear();
  isAnsi = true;
  // Returns here with `isAnsi` still true.
  if (GetInt64FileSize(fn) <= 0) return;

  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Any exception during the UTF-8 pass resets the list and the flag, and reading goes on with
  // code page 1250.
  try {
    std::ifstream in(fsPath(fn), std::ios::binary);
    if (in) {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.bad()) {
        std::string_view body = bytes;
        const bool hadBom = body.starts_with(kBom);
        if (hadBom) body.remove_prefix(kBom.size());
        if (text::IsValidUtf8(body)) {
          dest = textToLines(body);
          isAnsi = false;
          // A UTF-8 file that holds only its byte-order mark is an empty text,
          // not three code page 1250 letters.
          if (hadBom && body.empty()) return;
        }
      }
    }
  } catch (...) {
    dest.clear();
    isAnsi = true;
  }
  // An empty list here means the UTF-8 pass failed: the file did not open, its bytes were not
  // valid UTF-8, or an exception was caught. A non-empty valid body always yields at least one
  // line.
  if (!dest.empty()) return;

  std::ifstream in(fsPath(fn), std::ios::binary);
  if (!in) {
    throw std::runtime_error("loadTextFile > " +
                             sys::FileFailureText(sys::FileOperation::Open, std::string(fn), sys::LastError()));
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::runtime_error("loadTextFile > " +
                             sys::FileFailureText(sys::FileOperation::Read, std::string(fn), sys::LastError()));
  }
  // The whole file is converted before splitting, so `isAnsi` stays true.
  dest = textToLines(text::Cp1250ToUtf8(bytes));
}

// Discards the encoding flag.
void loadTextFile(std::string_view fn, TStrings& dest) {
  bool isAnsi = false;
  loadTextFile(fn, dest, isAnsi);
}

}  // namespace kv::kvlib
