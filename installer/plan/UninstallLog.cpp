#include "UninstallLog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "BackupFileSystem.h"
#include "CopyProgress.h"
#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileList.h"
#include "GccRestrictWarning.h"
#include "RunState.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

namespace fs = std::filesystem;

struct ActionName {
  const char* name;  // the log's text before ": "
  UninstallKind kind;
};

// The six names a reader accepts, with the kind each undoes.
constexpr std::array<ActionName, 6> kActionNames = {{
    {"Make Dir", UninstallKind::MakeDir},
    {"Copy File", UninstallKind::CopyFile},
    {"Clone File", UninstallKind::CopyFile},
    {"Create Icon", UninstallKind::CreateIcon},
    {"Create Reg Key", UninstallKind::CreateRegKey},
    {"Write Reg Value", UninstallKind::WriteRegValue},
}};

// The line prefix of each install action kind, in kind order.
constexpr std::array<const char*, 6> kWritePrefixes = {
    "Make Dir: ", "Copy File: ", "Clone File: ", "Create Icon: ", "Create Reg Key: ", "Write Reg Value: ",
};

using text::SplitLines;
std::string JoinLines(const std::vector<std::string>& lines) { return text::JoinLinesCrLf(lines); }

// Splits "a;b;rest" at its first `parts - 1` semicolons; the last part keeps
// any further ones.
std::vector<std::string> SplitFirst(const std::string& text, int parts) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (int i = 0; i + 1 < parts; ++i) {
    const std::size_t semi = text.find(';', start);
    if (semi == std::string::npos) break;
    out.push_back(text.substr(start, semi - start));
    start = semi + 1;
  }
  out.push_back(text.substr(start));
  while (static_cast<int>(out.size()) < parts) out.emplace_back();
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path's parts after its root ("C:" or "\\server\share"), the root
// lower-cased; false for anything that is not an absolute Windows path.
bool SplitAbsolute(const std::string& path, std::string& root, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t pos = 0;
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      IsSeparator(path[2])) {
    root = text::AsciiLower(path.substr(0, 2));
    pos = 3;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: both must be plain names.
    std::vector<std::string> head;
    pos = 2;
    while (head.size() < 2) {
      std::size_t end = pos;
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      head.push_back(path.substr(pos, end - pos));
      pos = end < path.size() ? end + 1 : end;
    }
    for (const auto& h : head) {
      if (h.empty() || h.find_first_not_of(". ") == std::string::npos || h.find_first_of("?*:") != std::string::npos)
        return false;
    }
    root = "\\\\" + LowerCasePath(head[0]) + "\\" + LowerCasePath(head[1]);
  } else {
    return false;
  }
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    // Windows drops trailing dots and blanks, so "..." and ". " walk like "..".
    if (part.find_first_not_of(". ") == std::string::npos) return false;
    if (part.find_first_of("?*:<>|\"") != std::string::npos) return false;
    parts.push_back(LowerCasePath(part));
  }
  return true;
}

std::string RegistryKeyLower(const std::string& key) {
  std::string lower = LowerCasePath(key);
  std::replace(lower.begin(), lower.end(), '/', '\\');
  while (!lower.empty() && lower.back() == '\\') lower.pop_back();
  return lower;
}

// Another installation's log records this file or shortcut.
bool PathUsedByOthers(const std::string& path, const UninstallActionList& others) {
  const std::string lower = LowerCasePath(path);
  return std::any_of(others.begin(), others.end(), [&](const TUninstallRecord& r) {
    return (r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::CreateIcon) && LowerCasePath(r.Text) == lower;
  });
}

// Another installation's log records this value.
bool ValueUsedByOthers(const std::vector<std::string>& value, const UninstallActionList& others) {
  for (const auto& r : others) {
    if (r.Kind != UninstallKind::WriteRegValue) continue;
    const auto other = SplitFirst(r.Text, 3);
    if (other[0] == value[0] && RegistryKeyLower(other[1]) == RegistryKeyLower(value[1]) &&
        text::EqualsNoCase(other[2], value[2]))
      return true;
  }
  return false;
}

// Another installation's log records a key or a value at or below this key.
bool KeyUsedByOthers(const std::string& rootName, const std::string& key, const UninstallActionList& others) {
  const std::string lower = RegistryKeyLower(key);
  for (const auto& r : others) {
    if (r.Kind != UninstallKind::WriteRegValue && r.Kind != UninstallKind::CreateRegKey) continue;
    const auto other = SplitFirst(r.Text, 3);
    if (other[0] != rootName) continue;
    const std::string otherKey = RegistryKeyLower(other[1]);
    if (otherKey == lower || otherKey.rfind(lower + "\\", 0) == 0) return true;
  }
  return false;
}

bool IsShortcutFile(const std::string& path) {
  const std::string lower = text::AsciiLower(path);
  return lower.size() > 4 && (lower.ends_with(".lnk") || lower.ends_with(".pif"));
}

}  // namespace

UninstallLogHeader CurrentUninstallLogHeader() {
  UninstallLogHeader header;
  header.StartTime = Run().StartTime;
  header.EngineFolder = ProgramDir();
  header.ApplicationName = ExpandVariables("$ApplicationName$");
  return header;
}

std::vector<std::string> UninstallLogBlock(const InstallActionList& actions, const UninstallLogHeader& header) {
  std::vector<std::string> lines;
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "[" put before the number's text
  lines.push_back("[" + delphi::FloatToStr(header.StartTime, delphi::DefaultFormatSettings()) + "]");
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  lines.push_back("Installation Started: " +
                  delphi::FormatDateTime("yyyy.mm.dd hh:nn:ss", header.StartTime, delphi::HungarianFormatSettings()));
  lines.push_back("Source: " + ExcludeTrailingChar(header.EngineFolder, '\\'));
  lines.push_back("Title: " + header.ApplicationName.substr(0, header.ApplicationName.find(';')));
  for (const auto& action : actions) {
    const auto kind = static_cast<std::size_t>(action.Kind);
    if (kind < kWritePrefixes.size()) lines.push_back(kWritePrefixes[kind] + action.Text);
  }
  return lines;
}

bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld,
                       const UninstallLogHeader& header) {
  try {
    // The old blocks stay byte for byte (they are code page 1250 already).
    std::vector<std::string> lines;
    for (const auto& line : UninstallLogBlock(actions, header)) lines.push_back(text::Utf8ToCp1250(line));
    std::string old;
    if (keepOld && ReadFileBytes(logPath, old)) {
      for (auto& line : SplitLines(old)) lines.push_back(std::move(line));
    }
    std::error_code ec;
    const fs::path folder = ToFsPath(logPath).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    const std::string temporary = logPath + ".new";
    WriteFileBytes(temporary, JoinLines(lines));
    if (!DefaultBackupFileSystem().MoveOver(temporary, logPath)) {
      DefaultBackupFileSystem().RemoveFile(temporary);
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld) {
  return WriteUninstallLog(actions, logPath, keepOld, CurrentUninstallLogHeader());
}

std::optional<TUninstallRecord> ParseUninstallLogLine(std::string_view line) {
  // The header's "[start time]" line never begins with an action name, so an
  // action whose path ends with "]" is still an action.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, colon);
  for (const auto& action : kActionNames) {
    if (name == action.name) return TUninstallRecord{action.kind, text::Trim(line.substr(colon + 1))};
  }
  return std::nullopt;
}

void ReadUninstallLog(UninstallActionList& list, const std::string& logPath) {
  std::string bytes;
  if (!ReadFileBytes(logPath, bytes)) return;
  for (const auto& line : SplitLines(text::Cp1250ToUtf8(bytes))) {
    if (auto record = ParseUninstallLogLine(line)) list.push_back(std::move(*record));
  }
}

std::string UninstallLogPathFromCommand(std::string_view command) {
  // ... /u /l"<log>" as the uninstall entry writes it; a blank after /l and
  // an unquoted path are read as well.
  std::size_t pos = 0;
  while ((pos = command.find("/l", pos)) != std::string_view::npos) {
    const bool startsWord = pos == 0 || command[pos - 1] == ' ' || command[pos - 1] == '"';
    std::size_t at = pos + 2;
    pos = at;
    if (!startsWord) continue;
    while (at < command.size() && command[at] == ' ') ++at;
    if (at >= command.size()) return {};
    if (command[at] == '"') {
      const std::size_t end = command.find('"', at + 1);
      return std::string(command.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    }
    const std::size_t end = command.find(' ', at);
    return std::string(command.substr(at, end == std::string_view::npos ? end : end - at));
  }
  return {};
}

std::vector<std::string> WellKnownFolders() {
  std::vector<std::string> folders = {WindowsDir(), SystemDir()};
  for (const char* variable :
       {"$ProgramFilesFolder$", "$ProgramFilesFolder64$", "$CommonFilesFolder$", "$TempFolder$", "$UserPrograms$",
        "$AllUserPrograms$", "$UserStartMenu$", "$AllUserStartMenu$", "$UserDesktop$", "$AllUserDesktop$",
        "$UserStartup$", "$AllUserStartup$"}) {
    folders.push_back(ExpandVariables(variable));
  }
  std::erase_if(folders, [](const std::string& folder) { return text::IsBlank(folder); });
  return folders;
}

bool DeletablePath(const std::string& path, const std::vector<std::string>& protectedFolders) {
  std::string pathRoot;
  std::vector<std::string> parts;
  if (!SplitAbsolute(path, pathRoot, parts) || parts.empty()) return false;
  for (const auto& folder : protectedFolders) {
    std::string folderRoot;
    std::vector<std::string> folderParts;
    if (SplitAbsolute(folder, folderRoot, folderParts) && folderRoot == pathRoot && folderParts == parts) return false;
  }
  return true;
}

bool DeletableRegistryKey(const std::string& key) {
  int named = 0;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t end = key.find_first_of("\\/", pos);
    if (end == std::string::npos) end = key.size();
    const std::string part = text::Trim(key.substr(pos, end - pos));
    if (part == "." || part == "..") return false;
    if (!part.empty()) ++named;
    pos = end + 1;
  }
  return named >= 2;
}

bool IsUninstallLog(const std::string& logPath) {
  std::string bytes;
  try {
    if (!ReadFileBytes(logPath, bytes)) return false;
  } catch (const FileOpenError&) {
    return false;
  }
  const auto lines = SplitLines(bytes);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
        lines[i + 1].rfind("Installation Started: ", 0) == 0)
      return true;
  }
  return false;
}

void UninstallApplication(const UninstallActionList& actions, const std::string& logPath,
                          const UninstallScope& scope, UninstallSystem& system, CopyProgress& progress) {
  progress.Reset(static_cast<std::int64_t>(actions.size()));
  const auto& others = scope.InUseByOthers;

  auto deleteFiles = [&](UninstallKind kind) {
    for (const auto& r : actions) {
      if (r.Kind != kind) continue;
      const bool allowed = DeletablePath(r.Text, scope.ProtectedFolders) && !PathUsedByOthers(r.Text, others) &&
                           (kind != UninstallKind::CreateIcon || IsShortcutFile(r.Text));
      if (allowed && system.FileExists(r.Text)) system.DeleteFileForced(r.Text);
      progress.Step();
    }
  };
  deleteFiles(UninstallKind::CopyFile);
  deleteFiles(UninstallKind::CreateIcon);

  for (const auto& r : actions) {
    if (r.Kind != UninstallKind::WriteRegValue) continue;
    const auto parts = SplitFirst(r.Text, 3);
    const RootKey root = RootKeyFromName(parts[0]);
    if (root != RootKey::rkNone && !text::Trim(parts[1]).empty() && !ValueUsedByOthers(parts, others))
      system.DeleteRegValue(root, parts[1], parts[2]);
    progress.Step();
  }

  for (const auto& r : actions) {
    if (r.Kind != UninstallKind::CreateRegKey) continue;
    const auto parts = SplitFirst(r.Text, 2);
    const RootKey root = RootKeyFromName(parts[0]);
    if (root != RootKey::rkNone && DeletableRegistryKey(parts[1]) && !KeyUsedByOthers(parts[0], parts[1], others) &&
        system.RegKeyExists(root, parts[1]))
      system.DeleteRegKeyTree(root, parts[1]);
    progress.Step();
  }

  if (system.FileExists(logPath) && IsUninstallLog(logPath)) system.DeleteFileForced(logPath);

  // Sorted without regard to case, each once; a folder sorts before the
  // folders inside it, so removing from the end takes the deepest first.
  auto lessNoCase = [](const std::string& a, const std::string& b) { return LowerCasePath(a) < LowerCasePath(b); };
  std::set<std::string, decltype(lessNoCase)> folders(lessNoCase);
  for (const auto& r : actions) {
    if (r.Kind == UninstallKind::MakeDir && DeletablePath(r.Text, scope.ProtectedFolders) &&
        system.FolderExists(r.Text))
      folders.insert(ExcludeTrailingChar(r.Text, '\\'));
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    system.RemoveEmptyFolder(*it);
    progress.Step();
  }
}

}  // namespace kv::installer
