// How long a path an installation may put down. Windows' own file calls
// take a path of MAX_PATH characters (its terminating null included)
// unless the program asks for the long-path form and the machine allows it;
// the shell, the shortcuts it makes and the installed programs themselves
// never do. So an installation stays within that limit, and one that would
// not is refused before anything of it is made: otherwise it would put down
// files that neither the programs nor the uninstall can reach.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kv::installer {

// The longest file path (UTF-16 characters): MAX_PATH less its null and
// the suffix of the part-written file the unpacker puts beside its target.
inline constexpr std::size_t kLongestTargetFile = 260 - 1 - 4;
// The longest folder path: a folder must leave room for a short (8.3) name
// inside it, so the system creates none longer.
inline constexpr std::size_t kLongestTargetFolder = 260 - 12 - 1;

struct TooLongTarget {
  std::string Path;
  std::size_t Length = 0;  // in UTF-16 characters
  std::size_t Limit = 0;

  bool operator==(const TooLongTarget&) const = default;
};

// The first path that exceeds its limit: each file, the folder that holds
// it, then each folder. Nothing when all fit.
std::optional<TooLongTarget> FirstTooLongTarget(const std::vector<std::string>& files,
                                                const std::vector<std::string>& folders);

// The error page's text: the path, its length and the limit, and what to do.
std::string TooLongTargetMessage(const TooLongTarget& target);

}  // namespace kv::installer
