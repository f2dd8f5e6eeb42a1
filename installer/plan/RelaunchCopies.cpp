/*
 * Recognizes the bootstrapper's relaunch copies and daily logs by path and name alone.
 * IsRelaunchingBootstrapper checks the folder of the recorded SETUP.EXE. The two name tests share
 * StampedName, which matches a fixed prefix, then fixed-width digit runs joined by underscores,
 * then a suffix.
 */
#include "RelaunchCopies.h"

#include <cstdint>
#include <initializer_list>
#include "TextEncoding.h"

namespace kv::installer {
namespace {

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// prefix + digits of the given counts (separated by "_") + suffix.
bool StampedName(std::string_view name, std::string_view prefix, std::initializer_list<std::size_t> counts,
                 std::string_view suffix) {
  // Only the name is lowered, so the prefix and suffix must be passed in lower case, as both
  // callers do.
  const std::string lower = text::AsciiLower(name);
  std::string_view rest = lower;
  if (!rest.starts_with(prefix) || !rest.ends_with(suffix)) return false;
  rest = rest.substr(prefix.size(), rest.size() - prefix.size() - suffix.size());
  bool first = true;
  for (const std::size_t count : counts) {
    if (!first) {
      if (rest.empty() || rest.front() != '_') return false;
      rest.remove_prefix(1);
    }
    first = false;
    // Each run must be exactly `count` digits, because a longer run leaves a digit where the next
    // '_' or the end must be. For "Setup_12345678_123456789.EXE" the test finds 8 digits, '_', 9
    // digits and nothing left, so it returns true.
    if (rest.size() < count || !Digits(rest.substr(0, count))) return false;
    rest.remove_prefix(count);
  }
  return rest.empty();
}

}  // namespace

bool IsRelaunchingBootstrapper(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos || text::AsciiUpper(path.substr(slash + 1)) != "SETUP.EXE") return false;
  // The bootstrapper's own test: the folder right after "\KELVORA.WIN\"
  // has digits that make a number.
  const std::string folder = text::AsciiUpper(path.substr(0, slash + 1));
  const std::string marker = "\\KELVORA.WIN\\";
  const std::size_t at = folder.find(marker);
  if (at == std::string::npos) return false;
  const std::size_t end = folder.find('\\', at + marker.size());
  if (end == std::string::npos) return false;
  std::uint64_t number = 0;
  bool any = false;
  for (std::size_t i = at + marker.size(); i < end; ++i) {
    // Non-digits in the year folder are skipped, so "EV24" gives 24. A folder with no digit at all
    // fails through `any`.
    if (folder[i] < '0' || folder[i] > '9') continue;
    any = true;
    number = number * 10 + static_cast<std::uint64_t>(folder[i] - '0');
    // A number past 2147483647 rejects the folder. Checking after each digit also keeps the 64-bit
    // value from overflowing.
    if (number > 0x7FFFFFFFu) return false;
  }
  return any;
}

bool IsRelaunchCopyName(std::string_view name) { return StampedName(name, "setup_", {8, 9}, ".exe"); }

bool IsBootstrapperDailyLogName(std::string_view name) {
  return StampedName(name, "kelvorainstaller_", {8}, ".log");
}

}  // namespace kv::installer
