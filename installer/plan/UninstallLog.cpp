#include "UninstallLog.h"

#include <algorithm>
#include <array>
#include <map>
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
#include "PathIdentity.h"
#include "Shortcuts.h"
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

// The path's parts after its root ("C:" or "\\server\share"), in the
// file system's upper case; false for anything that is not an absolute Windows path.
bool SplitAbsolute(const std::string& path, std::string& root, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t pos = 0;
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      IsSeparator(path[2])) {
    root = paths::UpperPathName(path.substr(0, 2));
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
    root = "\\\\" + paths::UpperPathName(head[0]) + "\\" + paths::UpperPathName(head[1]);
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
    parts.push_back(paths::UpperPathName(part));
  }
  return true;
}

std::string RegistryKeyLower(const std::string& key) {
  std::string lower = LowerCasePath(key);
  std::replace(lower.begin(), lower.end(), '/', '\\');
  while (!lower.empty() && lower.back() == '\\') lower.pop_back();
  return lower;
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

// A block of the log begins here: its "[start time]" line, then the line
// that says when the installation started.
bool BlockStartsAt(const std::vector<std::string>& lines, std::size_t i) {
  const std::string& line = lines[i];
  return i + 1 < lines.size() && line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
         lines[i + 1].rfind("Installation Started: ", 0) == 0;
}

// Writes the file through a temporary one that then takes its place, so a
// failed write never costs what the file held.
bool ReplaceFileContent(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  try {
    WriteFileBytes(temporary, bytes);
  } catch (...) {
    // A write cut short leaves no part-written file beside the log.
    DefaultBackupFileSystem().RemoveFile(temporary);
    throw;
  }
  if (!DefaultBackupFileSystem().MoveOver(temporary, path)) {
    DefaultBackupFileSystem().RemoveFile(temporary);
    return false;
  }
  return true;
}

bool IsShortcutFile(const std::string& path) {
  const std::string lower = text::AsciiLower(path);
  return lower.size() > 4 && (lower.ends_with(".lnk") || lower.ends_with(".pif"));
}

// The log itself could not be deleted or rewritten: named like a file the
// uninstall could not remove. Built member by member: GCC 12 at -O3 takes the
// nested braces of a temporary for an uninitialised string.
void NoteLogNotUndone(UninstallOutcome& outcome, const std::string& logPath, std::string reason) {
  UndoFailure failure;
  failure.Record.Kind = UninstallKind::CopyFile;
  failure.Record.Text = logPath;
  failure.Reason = std::move(reason);
  outcome.Failures.push_back(std::move(failure));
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
    // The folders made for the log are this run's too.
    InstallActionList all = actions;
    const std::size_t slash = logPath.find_last_of("\\/");
    if (slash != std::string::npos) {
      for (auto& folder : MissingFolders(logPath.substr(0, slash), LocalFolderExists))
        all.push_back({InstallActionKind::MakeDir, std::move(folder)});
    }
    std::vector<std::string> lines;
    for (const auto& line : UninstallLogBlock(all, header)) lines.push_back(text::Utf8ToCp1250(line));
    std::string old;
    if (keepOld && ReadFileBytes(logPath, old)) {
      for (auto& line : SplitLines(old)) lines.push_back(std::move(line));
    }
    std::error_code ec;
    const fs::path folder = ToFsPath(logPath).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    return ReplaceFileContent(logPath, JoinLines(lines));
  } catch (...) {
    return false;
  }
}

bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld) {
  return WriteUninstallLog(actions, logPath, keepOld, CurrentUninstallLogHeader());
}

namespace {

// "Az eltávolítási napló nem írható: <log> (<the system's words>)"
std::string LogNotWritten(const std::string& logPath, const std::string& reason) {
  return "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3: " + logPath + " (" + reason + ")";
}

std::string ActionLine(const TInstallLogRecord& action) {
  const auto kind = static_cast<std::size_t>(action.Kind);
  return kind < kWritePrefixes.size() ? kWritePrefixes[kind] + action.Text : std::string();
}

}  // namespace

UninstallLogWriter::UninstallLogWriter(UninstallLogFiles& files) : files_(files) {}

std::optional<std::string> UninstallLogWriter::Begin(const std::string& logPath, const UninstallLogHeader& header,
                                                     const InstallActionList& recorded) {
  path_ = logPath;
  begun_ = false;
  std::vector<std::string> lines = UninstallLogBlock(recorded, header);
  const std::size_t slash = logPath.find_last_of("\\/");
  if (slash != std::string::npos && slash > 0) {
    // The folders made for the log are this run's too.
    const std::string folder = logPath.substr(0, slash);
    const std::vector<std::string> missing = MissingFolders(folder, LocalFolderExists);
    if (!missing.empty()) {
      if (auto failure = files_.MakeFolders(folder)) return LogNotWritten(logPath, *failure);
      for (const auto& made : missing) lines.push_back(ActionLine({InstallActionKind::MakeDir, made}));
    }
  }
  std::string old;
  try {
    if (!files_.Read(logPath, old)) old.clear();
  } catch (const std::exception& error) {
    return LogNotWritten(logPath, error.what());
  }
  // A log whose last line has no line end gets one: the block starts a line.
  if (!old.empty() && old.back() != '\n') {
    if (auto failure = files_.AppendFlushed(logPath, "\r\n")) return LogNotWritten(logPath, *failure);
    old += "\r\n";
  }
  blockStart_ = old.size();
  if (auto failure = AppendLines(lines)) return failure;
  begun_ = true;
  return std::nullopt;
}

std::optional<std::string> UninstallLogWriter::AppendLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    if (!line.empty()) bytes += text::Utf8ToCp1250(line) + "\r\n";
  }
  if (bytes.empty()) return std::nullopt;
  if (auto failure = files_.AppendFlushed(path_, bytes)) return LogNotWritten(path_, *failure);
  return std::nullopt;
}

std::optional<std::string> UninstallLogWriter::Append(const TInstallLogRecord& action) {
  if (!begun_) return std::nullopt;
  return AppendLines({ActionLine(action)});
}

std::optional<std::string> UninstallLogWriter::Finish() {
  if (!begun_) return std::nullopt;
  begun_ = false;
  if (blockStart_ == 0) return std::nullopt;
  std::string bytes;
  try {
    if (!files_.Read(path_, bytes)) return LogNotWritten(path_, "a napl\xC3\xB3 nem tal\xC3\xA1lhat\xC3\xB3");
  } catch (const std::exception& error) {
    return LogNotWritten(path_, error.what());
  }
  // Until it is moved, the block stands after the older ones: an uninstall
  // reads every block wherever it stands, so a failed move loses nothing.
  if (bytes.size() < blockStart_) return std::nullopt;
  if (auto failure = files_.Replace(path_, bytes.substr(blockStart_) + bytes.substr(0, blockStart_)))
    return LogNotWritten(path_, *failure);
  return std::nullopt;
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
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (BlockStartsAt(lines, i)) return true;
  }
  return false;
}

bool IsUninstallEntryRecord(const TUninstallRecord& record) {
  if (record.Kind != UninstallKind::CreateRegKey && record.Kind != UninstallKind::WriteRegValue) return false;
  const auto parts = SplitFirst(record.Text, 3);
  return parts[0] == "HKEY_LOCAL_MACHINE" &&
         RegistryKeyLower(parts[1]).rfind(RegistryKeyLower(kUninstallKeyPrefix) + "\\", 0) == 0;
}

std::vector<std::string> OtherInstallationsLogs(const std::vector<std::string>& entryLogs,
                                                const std::string& ownLogPath, paths::PathSystem& paths) {
  std::vector<std::string> others;
  for (const auto& log : entryLogs) {
    if (!text::IsBlank(log) && !paths::SameFile(log, ownLogPath, paths)) others.push_back(log);
  }
  return others;
}

std::string UndoRecordName(const TUninstallRecord& record) {
  if (record.Kind == UninstallKind::CreateRegKey) {
    const auto parts = SplitFirst(record.Text, 2);
    return parts[0] + "\\" + parts[1];
  }
  if (record.Kind == UninstallKind::WriteRegValue) {
    const auto parts = SplitFirst(record.Text, 3);
    return parts[0] + "\\" + parts[1] + ": " + parts[2];
  }
  return record.Text;
}

std::string UndoFailureEventText(const UndoFailure& failure) {
  return "Nem siker\xC3\xBClt elt\xC3\xA1vol\xC3\xADtani: " + UndoRecordName(failure.Record) + " (" + failure.Reason +
         ")";
}

std::string UninstallLeftoversMessage(const std::vector<UndoFailure>& failures) {
  std::string message =
      "Az al\xC3\xA1" "bbiakat nem siker\xC3\xBClt elt\xC3\xA1vol\xC3\xADtani (haszn\xC3\xA1latban vannak, vagy "
      "nincs hozz\xC3\xA1juk jogosults\xC3\xA1g):\r\n\r\n";
  for (const auto& failure : failures) message += UndoRecordName(failure.Record) + "\r\n";
  message +=
      "\r\nZ\xC3\xA1rja be az ezeket haszn\xC3\xA1l\xC3\xB3 programokat, majd ind\xC3\xADtsa \xC3\xBAjra az "
      "elt\xC3\xA1vol\xC3\xADt\xC3\xA1st: a napl\xC3\xB3 meg\xC5\x91rizte, ami m\xC3\xA9g h\xC3\xA1tra van.";
  return message;
}

std::string LogKeepingOnly(const std::string& logBytes, const UninstallActionList& kept) {
  std::set<std::pair<UninstallKind, std::string>> wanted;
  for (const auto& record : kept) wanted.insert({record.Kind, record.Text});
  const auto lines = SplitLines(logBytes);
  std::vector<std::string> out;
  std::vector<std::string> block;
  bool blockHasAction = false;
  auto flush = [&] {
    if (blockHasAction) out.insert(out.end(), block.begin(), block.end());
    block.clear();
    blockHasAction = false;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (BlockStartsAt(lines, i)) flush();
    if (const auto record = ParseUninstallLogLine(text::Cp1250ToUtf8(lines[i]))) {
      if (!wanted.count({record->Kind, record->Text})) continue;
      blockHasAction = true;
    }
    block.push_back(lines[i]);
  }
  flush();
  return JoinLines(out);
}

UninstallOutcome UninstallApplication(const UninstallActionList& actions, const std::string& logPath,
                                      const UninstallScope& scope, UninstallSystem& system, CopyProgress& progress) {
  progress.Reset(static_cast<std::int64_t>(actions.size()));
  const auto& others = scope.InUseByOthers;
  paths::PathSystem& names = system.Paths();
  // Paths are compared in their full long form: a short name, another letter
  // case or a "." part names the same folder.
  auto key = [&names](const std::string& path) { return paths::PathKey(path, names); };
  std::set<std::string> protectedKeys;
  for (const auto& folder : scope.ProtectedFolders) protectedKeys.insert(key(folder));
  auto deletable = [&](const std::string& path) {
    return DeletablePath(path, scope.ProtectedFolders) && protectedKeys.count(key(path)) == 0;
  };
  std::set<std::string> usedByOthers;
  for (const auto& r : others) {
    if (r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::CreateIcon) usedByOthers.insert(key(r.Text));
  }

  UninstallOutcome outcome;
  std::vector<std::string> keptPaths;  // keys of the files and folders that stay
  auto failed = [&](const TUninstallRecord& r, const std::string& reason) {
    if (reason.empty()) return false;
    outcome.Failures.push_back({r, reason});
    outcome.Kept.push_back(r);
    return true;
  };

  auto deleteFiles = [&](UninstallKind kind) {
    for (const auto& r : actions) {
      if (r.Kind != kind) continue;
      const bool allowed = deletable(r.Text) && usedByOthers.count(key(r.Text)) == 0 &&
                           (kind != UninstallKind::CreateIcon || IsShortcutFile(r.Text));
      if (allowed && system.FileExists(r.Text) && failed(r, system.DeleteFileForced(r.Text)))
        keptPaths.push_back(key(r.Text));
      progress.Step();
    }
  };
  deleteFiles(UninstallKind::CopyFile);
  deleteFiles(UninstallKind::CreateIcon);

  // Values, then the keys that are empty by then, deepest first (a key sorts
  // before the keys inside it); the uninstall entry only when all else went.
  auto undoRegistry = [&](bool entry) {
    for (const auto& r : actions) {
      if (r.Kind != UninstallKind::WriteRegValue || IsUninstallEntryRecord(r) != entry) continue;
      const auto parts = SplitFirst(r.Text, 3);
      const RootKey root = RootKeyFromName(parts[0]);
      if (root != RootKey::rkNone && !text::Trim(parts[1]).empty() && !ValueUsedByOthers(parts, others))
        failed(r, system.DeleteRegValue(root, parts[1], parts[2]));
      progress.Step();
    }
    std::map<std::string, const TUninstallRecord*> keys;
    for (const auto& r : actions) {
      if (r.Kind != UninstallKind::CreateRegKey || IsUninstallEntryRecord(r) != entry) continue;
      const auto parts = SplitFirst(r.Text, 2);
      keys.emplace(parts[0] + ";" + RegistryKeyLower(parts[1]), &r);
      progress.Step();
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      const TUninstallRecord& r = *it->second;
      const auto parts = SplitFirst(r.Text, 2);
      const RootKey root = RootKeyFromName(parts[0]);
      if (root != RootKey::rkNone && DeletableRegistryKey(parts[1]) && !KeyUsedByOthers(parts[0], parts[1], others) &&
          system.RegKeyExists(root, parts[1]))
        failed(r, system.RemoveEmptyRegKey(root, parts[1]));
    }
  };
  undoRegistry(false);

  // The log goes before the folders (it may lie in one of them), unless it
  // is to keep what could not be undone.
  const bool isLog = system.FileExists(logPath) && IsUninstallLog(logPath);
  std::string logBytes;
  if (isLog) {
    try {
      ReadFileBytes(logPath, logBytes);
    } catch (const std::exception&) {
    }
  }
  bool logGone = !isLog;
  if (isLog && outcome.Kept.empty()) {
    const std::string reason = system.DeleteFileForced(logPath);
    logGone = reason.empty();
    if (!logGone) NoteLogNotUndone(outcome, logPath, reason);
  }

  // Sorted by their full long names, each once; a folder sorts before the
  // folders inside it, so removing from the end takes the deepest first. A
  // folder that holds something that stays keeps its record.
  std::map<std::string, const TUninstallRecord*> folders;
  for (const auto& r : actions) {
    if (r.Kind == UninstallKind::MakeDir && deletable(r.Text) && system.FolderExists(r.Text))
      folders.emplace(key(r.Text), &r);
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    const std::string inside = it->first + "\\";
    const bool holdsKept = std::any_of(keptPaths.begin(), keptPaths.end(),
                                       [&](const std::string& kept) { return kept.rfind(inside, 0) == 0; });
    if (holdsKept) {
      outcome.Kept.push_back(*it->second);
    } else if (failed(*it->second, system.RemoveEmptyFolder(ExcludeTrailingChar(it->second->Text, '\\')))) {
      keptPaths.push_back(it->first);
    }
    progress.Step();
  }

  if (outcome.Kept.empty() && logGone && outcome.Failures.empty()) {
    undoRegistry(true);
  } else {
    for (const auto& r : actions) {
      if (IsUninstallEntryRecord(r)) {
        outcome.Kept.push_back(r);
        progress.Step();
      }
    }
  }

  if (isLog && !outcome.Kept.empty()) {
    bool written = false;
    try {
      written = ReplaceFileContent(logPath, LogKeepingOnly(logBytes, outcome.Kept));
    } catch (const std::exception&) {
    }
    if (!written) NoteLogNotUndone(outcome, logPath, "a napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3");
  }
  return outcome;
}

}  // namespace kv::installer
