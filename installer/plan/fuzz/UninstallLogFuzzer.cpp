// An uninstall log as an uninstall reads it: any bytes must parse, and the
// uninstall they describe may only ever delete an absolute path below a drive
// root, never walk up on the way, never delete a protected folder itself, and
// never delete a registry key near a root.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CopyProgress.h"
#include "TextEncoding.h"
#include "UninstallLog.h"

namespace {

using namespace kv::installer;

// Not an absolute path below a drive root, or walking up on the way (a part
// of dots and blanks only, which Windows reads as "." or ".."), or the
// protected folder C:\W itself.
bool Undeletable(const std::string& path) {
  const std::string lower = kv::text::AsciiLower(path);
  auto separator = [&](std::size_t i) { return i < lower.size() && (lower[i] == '\\' || lower[i] == '/'); };
  const bool unc = separator(0) && separator(1);
  const bool drive = lower.size() >= 3 && std::isalpha(static_cast<unsigned char>(lower[0])) && lower[1] == ':' &&
                     separator(2);
  if (!unc && !drive) return true;
  std::size_t pos = unc ? 0 : 2;
  std::vector<std::string> parts;
  while (pos < lower.size()) {
    while (separator(pos)) ++pos;
    const std::size_t end = std::min(lower.find_first_of("\\/", pos), lower.size());
    const std::string part = lower.substr(pos, end - pos);
    pos = end;
    if (part.empty()) continue;
    if (part.find_first_not_of(". ") == std::string::npos) return true;
    parts.push_back(part);
  }
  // A share's server and name are its root.
  if (unc) return parts.size() < 3;
  return parts.empty() || (lower[0] == 'c' && parts == std::vector<std::string>{"w"});
}

// The file system names every path as it is written.
class WrittenPaths : public kv::paths::PathSystem {
 public:
  std::string FullLongPath(const std::string& path) override { return path; }
  std::optional<kv::paths::FileIdentity> Identity(const std::string&) override { return std::nullopt; }
};

class CheckingSystem : public UninstallSystem {
 public:
  bool FileExists(const std::string&) override { return true; }
  bool FolderExists(const std::string&) override { return true; }
  // Whatever is opened may be deleted only if the guards let it through.
  class Opened : public OpenedForDelete {
   public:
    Opened(std::string path, bool folder) : path_(std::move(path)), folder_(folder) {}
    bool IsReparsePoint() override { return false; }
    std::string FinalPath() override { return path_; }
    std::string MarkDeleted() override {
      if ((folder_ || path_ != "C:\\K\\u.log") && Undeletable(path_)) std::abort();
      return {};
    }

   private:
    std::string path_;
    bool folder_;
  };
  std::unique_ptr<OpenedForDelete> OpenForDelete(const std::string& path, bool folder, std::string&) override {
    return std::make_unique<Opened>(path, folder);
  }
  std::string DeleteRegValue(RootKey root, const std::string&, const std::string&) override {
    if (root == RootKey::rkNone) std::abort();
    return {};
  }
  bool RegKeyExists(RootKey, const std::string&) override { return true; }
  std::string RemoveEmptyRegKey(RootKey root, const std::string& key) override {
    if (root == RootKey::rkNone || !DeletableRegistryKey(key)) std::abort();
    return {};
  }
  kv::paths::PathSystem& Paths() override { return paths_; }
  bool IsReparsePoint(const std::string&) override { return false; }
  std::string RepointUninstallShortcut(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string RepointUninstallEntry(RootKey, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string UnlistInstallation(RootKey, const std::string&, const std::string&) override { return {}; }

 private:
  WrittenPaths paths_;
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
  UninstallLogLines(std::string_view(reinterpret_cast<const char*>(data), size));
  // A canonical path of a drive holds no "." or ".." part and no doubled separator.
  const std::string canonical = CanonicalRecordPath(text);
  if (canonical.size() >= 3 && canonical[1] == ':' && canonical[2] == '\\' &&
      (canonical.find("\\\\", 2) != std::string::npos || canonical.find("\\.\\") != std::string::npos ||
       canonical.find("\\..\\") != std::string::npos || canonical.ends_with("\\..") || canonical.ends_with("\\.")))
    std::abort();
  CheckingSystem system;
  CopyProgress progress;
  UninstallScope scope;
  scope.ProtectedFolders = {"C:\\W"};
  UninstallApplication(actions, "C:\\K\\u.log", scope, system, progress);
  return 0;
}
