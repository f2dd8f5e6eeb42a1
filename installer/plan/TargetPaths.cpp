/*
 * Checks an installation's target paths against the length limits before anything is made, and
 * builds the error text for the first path that fails. Lengths are counted in UTF-16 units of the
 * UTF-8 text. Each file is checked first, then the folder holding it, then each listed folder, and
 * the first failure is returned.
 */
#include "TargetPaths.h"

#include "TextEncoding.h"

namespace kv::installer {

namespace {

// Counts UTF-16 units, not bytes: "á" is two UTF-8 bytes but one unit.
std::size_t Utf16Length(const std::string& path) { return text::Utf8ToUtf16(path).size(); }

// "C:\a\b.txt" gives "C:\a"; a name with no separator gives an empty string, whose length 0 never
// exceeds the folder limit.
std::string WithoutLastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::optional<TooLongTarget> FirstTooLongTarget(const std::vector<std::string>& files,
                                                const std::vector<std::string>& folders) {
  for (const auto& file : files) {
    // The file limit is 260 - 1 - 4 = 255 units.
    if (const std::size_t length = Utf16Length(file); length > kLongestTargetFile)
      return TooLongTarget{file, length, kLongestTargetFile};
    const std::string folder = WithoutLastPart(file);
    // The holding folder gets the folder limit of 260 - 12 - 1 = 247 units, which is tighter than
    // the file limit.
    if (const std::size_t length = Utf16Length(folder); length > kLongestTargetFolder)
      return TooLongTarget{folder, length, kLongestTargetFolder};
  }
  for (const auto& folder : folders) {
    if (const std::size_t length = Utf16Length(folder); length > kLongestTargetFolder)
      return TooLongTarget{folder, length, kLongestTargetFolder};
  }
  return std::nullopt;
}

std::string TooLongTargetMessage(const TooLongTarget& target) {
  // The text carries the offending path and both numbers, so the user sees by how much it is over.
  return "A telep\xC3\xADt\xC3\xA9s egyik \xC3\xBAtvonala t\xC3\xBAl hossz\xC3\xBA: " + target.Path + " (" +
         std::to_string(target.Length) + " karakter, legfeljebb " + std::to_string(target.Limit) +
         " lehet). Ilyen \xC3\xBAtvonalon a programok \xC3\xA9s az elt\xC3\xA1vol\xC3\xADt\xC3\xA1s sem \xC3\xA9rik el "
         "a f\xC3\xA1jlokat, ez\xC3\xA9rt a telep\xC3\xADt\xC3\xA9s semmit sem hozott l\xC3\xA9tre. V\xC3\xA1lasszon "
         "r\xC3\xB6videbb c\xC3\xA9lmapp\xC3\xA1t!";
}

}  // namespace kv::installer
