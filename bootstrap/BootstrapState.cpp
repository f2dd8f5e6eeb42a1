/*
 * Counts and captions the year check list, inserts drives in case-insensitive sorted order, and
 * builds the project-setup address. A drive insert keeps the selected index on the same text.
 */
#include "BootstrapState.h"

#include <algorithm>

#include "TextEncoding.h"

namespace kv::bootstrap {

int TYearList::checkedCount() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const TYearItem& i) { return i.checked; }));
}

std::string TYearList::caption() const {
  std::string result;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (!it->checked) continue;
    if (!result.empty()) result += ", ";
    result += it->text;
  }
  return result;
}

int TDriveList::add(const std::string& item) {
  // The list box sorts case-insensitively.
  auto pos = std::upper_bound(items_.begin(), items_.end(), item, [](const std::string& a, const std::string& b) {
    return text::AsciiUpper(a) < text::AsciiUpper(b);
  });
  const int index = static_cast<int>(pos - items_.begin());
  items_.insert(pos, item);
  // An insert at or before the selection shifts it: selected 1, insert at 0 gives 2, so it still
  // names the same item; -1 stays -1.
  if (selected_ >= index) ++selected_;
  return index;
}

std::string TDriveList::letterOf(const std::string& item) {
  std::string key = kvlib::uppercaseTrim(item);
  return key.empty() ? std::string() : key.substr(0, 1);
}

int TDriveList::indexOfLetter(std::string_view letter) const {
  for (int i = 0; i < count(); ++i)
    if (letterOf(at(i)) == letter) return i;
  return -1;
}

std::string projectSetupUrl(std::string_view host) { return "http://" + std::string(host) + "/projectSetup/"; }

}  // namespace kv::bootstrap
