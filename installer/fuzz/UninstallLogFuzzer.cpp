// An uninstall log as an uninstall reads it: any bytes must parse, and the
// uninstall they describe may only ever delete inside the installation's
// folder, never walk out of it, and never delete a registry key near a root.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CopyProgress.h"
#include "TextEncoding.h"
#include "UninstallLog.h"

namespace {

using namespace kv::installer;

// Not below C:\K, or walking up on the way (a part of dots and blanks
// only, which Windows reads as "." or "..").
bool Outside(const std::string& path) {
  const std::string lower = kv::text::AsciiLower(path);
  if (lower.size() < 6 || lower.compare(0, 2, "c:") != 0) return true;
  std::size_t pos = 2;
  int depth = 0;
  bool first = true;
  while (pos < lower.size()) {
    while (pos < lower.size() && (lower[pos] == '\\' || lower[pos] == '/')) ++pos;
    const std::size_t end = std::min(lower.find_first_of("\\/", pos), lower.size());
    const std::string part = lower.substr(pos, end - pos);
    pos = end;
    if (part.empty()) continue;
    if (part.find_first_not_of(". ") == std::string::npos) return true;
    if (first && part != "k") return true;
    first = false;
    ++depth;
  }
  return depth < 2;
}

class CheckingSystem : public UninstallSystem {
 public:
  bool FileExists(const std::string&) override { return true; }
  void DeleteFileForced(const std::string& path) override {
    if (path != "C:\\K\\u.log" && Outside(path)) std::abort();
  }
  bool FolderExists(const std::string&) override { return true; }
  void RemoveEmptyFolder(const std::string& path) override {
    if (Outside(path)) std::abort();
  }
  void DeleteRegValue(RootKey root, const std::string&, const std::string&) override {
    if (root == RootKey::rkNone) std::abort();
  }
  bool RegKeyExists(RootKey, const std::string&) override { return true; }
  void DeleteRegKeyTree(RootKey root, const std::string& key) override {
    if (root == RootKey::rkNone || !DeletableRegistryKey(key)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = kv::text::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  UninstallActionList actions;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (auto record = ParseUninstallLogLine(std::string_view(text).substr(start, end - start)))
      actions.push_back(std::move(*record));
    start = end + 1;
  }
  UninstallLogPathFromCommand(text);
  CheckingSystem system;
  CopyProgress progress;
  UninstallScope scope;
  scope.Roots = {"C:\\K"};
  UninstallApplication(actions, "C:\\K\\u.log", scope, system, progress);
  return 0;
}
