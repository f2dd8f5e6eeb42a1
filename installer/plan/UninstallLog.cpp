#include "UninstallLog.h"

#include <algorithm>
#include <array>
#include <map>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "BackupFileSystem.h"
#include "CopyProgress.h"
#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileCopy.h"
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

// A block of the log begins here: its "[start time]" line, then the line
// that says when the installation started.
bool BlockStartsAt(const std::vector<std::string>& lines, std::size_t i) {
  const std::string& line = lines[i];
  return i + 1 < lines.size() && line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
         lines[i + 1].rfind("Installation Started: ", 0) == 0;
}

// Writes the file through a temporary one that then takes its place, so a
// failed write never costs what the file held; the temporary file goes with
// any failure (a full disk raises from the write).
bool ReplaceFileContent(const std::string& path, const std::string& bytes) {
  const std::string temporary = files::TemporaryNameFor(path);
  try {
    WriteFileBytes(temporary, bytes);
  } catch (...) {
    if (!LocalFolderExists(temporary)) DefaultBackupFileSystem().RemoveFile(temporary);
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

// The length of a full path's root: "C:\" or "\\server\share\" (0 when
// it has none).
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
  if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
  std::size_t pos = 2;
  for (int part = 0; part < 2; ++part) {
    while (pos < path.size() && !IsSeparator(path[pos])) ++pos;
    if (pos < path.size()) ++pos;
  }
  return pos;
}

// The text an action is recorded with: a path in its canonical full form.
std::string RecordedText(const TInstallLogRecord& action) {
  switch (action.Kind) {
    case InstallActionKind::MakeDir:
    case InstallActionKind::CopyFile:
    case InstallActionKind::CloneFile:
    case InstallActionKind::CreateIcon:
      return CanonicalRecordPath(action.Text);
    default:
      return action.Text;
  }
}

// A path as the system answers it, without its long-path head.
std::string WithoutLongPathHead(const std::string& path) {
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The upper-case parts of a path after its root.
std::vector<std::string> PartsAfterRoot(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t pos = RootLength(path);
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > pos) parts.push_back(paths::UpperPathName(path.substr(pos, end - pos)));
    pos = end + 1;
  }
  return parts;
}

// What opening the path reached is the path itself: the same parts on the
// same root, or, on another root (a mapped network drive, a substituted
// drive, a mounted volume), the path's parts at the end of what it reached.
bool OpensWhereItSays(const std::string& fullPath, const std::string& opened) {
  const std::string reached = WithoutLongPathHead(opened);
  const auto want = PartsAfterRoot(fullPath);
  const auto got = PartsAfterRoot(reached);
  const std::string wantRoot = paths::UpperPathName(fullPath.substr(0, RootLength(fullPath)));
  const std::string gotRoot = paths::UpperPathName(reached.substr(0, RootLength(reached)));
  if (wantRoot == gotRoot) return want == got;
  const bool bothDrives = wantRoot.size() == 3 && gotRoot.size() == 3;
  return !bothDrives && got.size() >= want.size() && std::equal(want.rbegin(), want.rend(), got.rbegin());
}

// Why a record stays: its path leads through a link, or the guards refuse it.
constexpr const char* kThroughLinkReason =
    "az \xC3\xBAtvonal hivatkoz\xC3\xA1son (csatol\xC3\xA1si ponton vagy szimbolikus hivatkoz\xC3\xA1son) \xC3\xA1t "
    "vezet, azon \xC3\xA1t az elt\xC3\xA1vol\xC3\xADt\xC3\xA1s nem t\xC3\xB6r\xC3\xB6l: ";
constexpr const char* kRefusedReason =
    "az \xC3\xBAtvonal nem egy\xC3\xA9rtelm\xC5\xB1 (relat\xC3\xADv, \"..\" r\xC3\xA9szt vagy tiltott jelet "
    "tartalmaz, vagy nem parancsikon), ez\xC3\xA9rt az elt\xC3\xA1vol\xC3\xADt\xC3\xA1s nem ny\xC3\xBAl hozz\xC3\xA1";

// What the guards say of a recorded path.
enum class PathVerdict {
  Undo,       // undone where it points
  Protected,  // a drive root or a well-known folder: stays by design
  Refused,    // not a plain absolute path (or a shortcut that is none): stays, named
};

// The records of one path, in whatever spellings the blocks use.
struct PathGroup {
  std::string key;
  std::vector<const TUninstallRecord*> records;
};

// The forms of a registry key and value as the others' sets hold them.
std::string RegistryKeyId(const std::string& rootName, const std::string& key) {
  return rootName + ";" + RegistryKeyLower(key);
}
std::string RegistryValueId(const std::vector<std::string>& parts) {
  return RegistryKeyId(parts[0], parts[1]) + ";" + paths::UpperPathName(parts[2]);
}

// What an uninstall works out once per path: the full long form and key of
// each text, the guards' verdict, what the other installations use, and
// which parts of the paths are links.
class UndoPlan {
 public:
  UndoPlan(const UninstallScope& scope, const std::string& logPath, UninstallSystem& system, CopyProgress& progress)
      : system_(system), progress_(progress), inDoubt_(!scope.UnreadableLogs.empty()) {
    const std::string& logKey = Key(logPath);
    ownFolder_ = logKey.substr(0, logKey.find_last_of('\\') + 1);
    if (!text::IsBlank(scope.UninstallerFolder)) uninstallerFolder_ = Key(scope.UninstallerFolder) + "\\";
    for (const auto& folder : scope.ProtectedFolders) {
      std::string root;
      std::vector<std::string> parts;
      if (SplitAbsolute(folder, root, parts)) protectedLexical_.insert(LexicalForm(root, parts));
      protectedKeys_.insert(Key(folder));
    }
    const auto& others = scope.InUseByOthers;
    for (std::size_t i = 0; i < others.size(); ++i) {
      const TUninstallRecord& r = others[i];
      const std::string& log = i < scope.InUseByOthersLog.size() ? scope.InUseByOthersLog[i] : std::string();
      if (r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::CreateIcon || r.Kind == UninstallKind::MakeDir) {
        const std::string& key = Key(r.Text);
        if (r.Kind == UninstallKind::MakeDir) {
          otherFolders_.insert(key);
        } else {
          usedFiles_.insert(key);
        }
        // Every folder that holds it, for the folders this one made.
        for (std::size_t slash = key.find_last_of('\\'); !log.empty() && slash != std::string::npos && slash > 2;
             slash = key.find_last_of('\\', slash - 1)) {
          if (!folderHeirs_.emplace(key.substr(0, slash), log).second) break;
        }
      } else if (r.Kind == UninstallKind::WriteRegValue || r.Kind == UninstallKind::CreateRegKey) {
        const auto parts = SplitFirst(r.Text, 3);
        if (r.Kind == UninstallKind::WriteRegValue) usedValues_.insert(RegistryValueId(parts));
        std::string id =
            RegistryKeyId(parts[0], r.Kind == UninstallKind::WriteRegValue ? parts[1] : SplitFirst(r.Text, 2)[1]);
        if (r.Kind == UninstallKind::CreateRegKey) otherKeys_.insert(id);
        // The key and every key that holds it.
        bool first = true;
        while (usedKeys_.insert(id).second || first) {
          if (!log.empty()) keyHeirs_.emplace(id, log);
          first = false;
          const std::size_t slash = id.find_last_of('\\');
          if (slash == std::string::npos || slash < id.find(';')) break;
          id.resize(slash);
        }
      }
    }
  }

  const std::string& Full(const std::string& text) { return Facts(text).full; }
  const std::string& Key(const std::string& text) { return Facts(text).key; }

  // The records of one kind grouped by path, in the order of first mention.
  std::vector<PathGroup> Paths(const UninstallActionList& actions, UninstallKind kind) {
    std::vector<PathGroup> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& r : actions) {
      if (r.Kind != kind) continue;
      const std::string& key = Key(r.Text);
      const auto [it, added] = index.emplace(key, groups.size());
      if (added) groups.push_back({key, {}});
      groups[it->second].records.push_back(&r);
    }
    return groups;
  }

  PathVerdict Verdict(const std::string& text, UninstallKind kind) {
    std::string root;
    std::vector<std::string> parts;
    if (!SplitAbsolute(text, root, parts)) return PathVerdict::Refused;
    if (parts.empty() || protectedLexical_.count(LexicalForm(root, parts)) || protectedKeys_.count(Key(text)))
      return PathVerdict::Protected;
    if (kind == UninstallKind::CreateIcon && !IsShortcutFile(text)) return PathVerdict::Refused;
    return PathVerdict::Undo;
  }

  bool UsedByOthers(const std::string& key) const { return usedFiles_.count(key) > 0; }
  // The log of another installation that records something inside this
  // folder (or key) but not the folder itself: the one to hand it to.
  std::string FolderHeir(const std::string& key) const {
    const auto heir = folderHeirs_.find(key);
    return heir == folderHeirs_.end() || otherFolders_.count(key) ? std::string() : heir->second;
  }
  std::string KeyHeir(const std::string& keyId) const {
    const auto heir = keyHeirs_.find(keyId);
    return heir == keyHeirs_.end() || otherKeys_.count(keyId) ? std::string() : heir->second;
  }
  // Another installation's log cannot be read now and may record this path:
  // only what lies in this installation's own folder is sure to be its own.
  bool InDoubt(const std::string& key) const {
    return inDoubt_ && (ownFolder_.size() <= 1 || key.rfind(ownFolder_, 0) != 0);
  }
  bool InDoubt() const { return inDoubt_; }
  // The path lies in the uninstaller's shared folder (the script copy the
  // entry's engine reads): it goes only with the entry.
  bool ForUninstaller(const std::string& key) const {
    return !uninstallerFolder_.empty() && (key + "\\").rfind(uninstallerFolder_, 0) == 0;
  }
  bool ValueUsedByOthers(const std::vector<std::string>& parts) const {
    return usedValues_.count(RegistryValueId(parts)) > 0;
  }
  // Another installation records this key (root name ";" lower-case key)
  // or something inside it.
  bool KeyUsedByOthers(const std::string& keyId) const { return usedKeys_.count(keyId) > 0; }

  // Undoes the path through `undo`, given its full long form, unless the
  // path leads through a link: then nothing is touched and the answer says
  // which part.
  template <class UndoFn>
  std::string Undo(const std::string& text, UndoFn undo) {
    const std::string full = Full(text);
    const std::string link = LinkOnPath(full, system_, linkParts_);
    if (!link.empty()) return kThroughLinkReason + link;
    return undo(full);
  }

 private:
  struct PathFacts {
    std::string full;
    std::string key;
  };
  const PathFacts& Facts(const std::string& text) {
    const auto known = facts_.find(text);
    if (known != facts_.end()) return known->second;
    PathFacts facts;
    facts.full = system_.Paths().FullLongPath(text);
    facts.key = paths::KeyOfFullPath(facts.full);
    // Asking the file system for thousands of names takes its time: the
    // window keeps answering meanwhile.
    progress_.ProcessMessages();
    return facts_.emplace(text, std::move(facts)).first->second;
  }
  static std::string LexicalForm(const std::string& root, const std::vector<std::string>& parts) {
    std::string form = root;
    for (const auto& part : parts) form += "\\" + part;
    return form;
  }

  UninstallSystem& system_;
  CopyProgress& progress_;
  bool inDoubt_ = false;
  std::string ownFolder_;  // the key of the log's folder, with its separator
  std::string uninstallerFolder_;  // the key of the shared engine's folder, with its separator
  std::unordered_map<std::string, PathFacts> facts_;
  std::set<std::string> protectedLexical_, protectedKeys_;
  std::unordered_set<std::string> usedFiles_, usedValues_, usedKeys_, otherFolders_, otherKeys_;
  std::unordered_map<std::string, std::string> folderHeirs_, keyHeirs_;
  std::map<std::string, bool> linkParts_;
};

}  // namespace

std::vector<std::string> UninstallLogLines(std::string_view bytes) {
  return SplitLines(text::Cp1250OrMarkedUtf8ToUtf8(bytes));
}

std::string UninstallLogBytes(const std::vector<std::string>& lines) {
  return text::Utf8ToCp1250OrMarkedUtf8(JoinLines(lines));
}

std::string CanonicalRecordPath(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  const std::size_t root = RootLength(text);
  if (root == 0) return std::string(path);
  std::string out = text.substr(0, root);
  if (out.back() != '\\') out.push_back('\\');
  std::vector<std::string> parts;
  std::size_t pos = root;
  while (pos <= text.size()) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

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
    if (kind < kWritePrefixes.size()) lines.push_back(kWritePrefixes[kind] + RecordedText(action));
  }
  return lines;
}

bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld,
                       const UninstallLogHeader& header) {
  try {
    // The old blocks keep their text; the log stays in code page 1250
    // unless some line needs more (UninstallLogBytes).
    // The folders made for the log are this run's too.
    InstallActionList all = actions;
    const std::size_t slash = logPath.find_last_of("\\/");
    if (slash != std::string::npos) {
      for (auto& folder : MissingFolders(logPath.substr(0, slash), LocalFolderExists))
        all.push_back({InstallActionKind::MakeDir, std::move(folder)});
    }
    std::vector<std::string> lines = UninstallLogBlock(all, header);
    std::string old;
    if (keepOld && ReadFileBytes(logPath, old)) {
      for (auto& line : UninstallLogLines(old)) lines.push_back(std::move(line));
    }
    std::error_code ec;
    const fs::path folder = ToFsPath(logPath).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    return ReplaceFileContent(logPath, UninstallLogBytes(lines));
  } catch (...) {
    return false;
  }
}

InstallActionList CallerFilesRecords(const std::string& installDatPath, const std::string& scriptPath,
                                     const std::string& scriptCopy) {
  InstallActionList records;
  if (!text::IsBlank(installDatPath)) records.push_back({InstallActionKind::CopyFile, installDatPath});
  if (!text::IsBlank(scriptPath)) {
    TExtIniFile script(scriptPath);
    const std::string installLog = ReadExpandedString(script, "Configuration", "InstallLogFile", "");
    if (!text::IsBlank(installLog)) records.push_back({InstallActionKind::CopyFile, installLog});
  }
  if (!text::IsBlank(scriptCopy)) {
    const std::size_t slash = scriptCopy.find_last_of("\\/");
    if (slash != std::string::npos) {
      for (auto& folder : MissingFolders(scriptCopy.substr(0, slash), LocalFolderExists))
        records.push_back({InstallActionKind::MakeDir, std::move(folder)});
    }
    records.push_back({InstallActionKind::CopyFile, scriptCopy});
  }
  return records;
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
  for (const auto& line : UninstallLogLines(bytes)) {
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
  const auto lines = UninstallLogLines(bytes);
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

bool HandOverRecords(const std::string& logPath, const UninstallActionList& records) {
  // The reader's names, by kind (Copy File stands for Clone File too).
  static constexpr std::array<const char*, 5> kReadPrefixes = {"Make Dir: ", "Copy File: ", "Create Icon: ",
                                                               "Create Reg Key: ", "Write Reg Value: "};
  try {
    std::string bytes;
    if (!ReadFileBytes(logPath, bytes)) return false;
    auto lines = UninstallLogLines(bytes);
    std::size_t at = 0;
    while (at < lines.size() && !BlockStartsAt(lines, at)) ++at;
    if (at == lines.size()) return false;
    // After the newest block's header lines.
    ++at;
    while (at < lines.size() && (lines[at].rfind("Installation Started:", 0) == 0 || lines[at].rfind("Source:", 0) == 0 ||
                                 lines[at].rfind("Title:", 0) == 0))
      ++at;
    std::vector<std::string> added;
    for (const auto& r : records) added.push_back(kReadPrefixes[static_cast<std::size_t>(r.Kind)] + r.Text);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    return ReplaceFileContent(logPath, UninstallLogBytes(lines));
  } catch (const std::exception&) {
    return false;
  }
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

std::string UninstallLeftoversMessage(const std::vector<UndoFailure>& failures, const std::string& entryName) {
  std::string message =
      "Az al\xC3\xA1" "bbiakat nem siker\xC3\xBClt elt\xC3\xA1vol\xC3\xADtani (haszn\xC3\xA1latban vannak, "
      "hivatkoz\xC3\xA1son \xC3\xA1t \xC3\xA9rhet\xC5\x91k el, vagy nincs hozz\xC3\xA1juk "
      "jogosults\xC3\xA1g):\r\n\r\n";
  std::set<std::string> named;  // each thing once, however many blocks record it
  for (const auto& failure : failures) {
    const std::string name = UndoRecordName(failure.Record);
    if (named.insert(paths::UpperPathName(name)).second) message += name + "\r\n";
  }
  message += "\r\nZ\xC3\xA1rja be az ezeket haszn\xC3\xA1l\xC3\xB3 programokat, majd ind\xC3\xADtsa \xC3\xBAjra az "
             "elt\xC3\xA1vol\xC3\xADt\xC3\xA1st";
  // The uninstall shortcut is gone by now; the entry stays with the log.
  if (!text::IsBlank(entryName)) {
    message += " a Vez\xC3\xA9rl\xC5\x91pult \xE2\x80\x9EProgramok \xC3\xA9s szolg\xC3\xA1ltat\xC3\xA1sok\xE2\x80\x9D "
               "list\xC3\xA1j\xC3\xA1" "b\xC3\xB3l (\xE2\x80\x9E" + entryName + "\xE2\x80\x9D)";
  }
  message += ": a napl\xC3\xB3 meg\xC5\x91rizte, ami m\xC3\xA9g h\xC3\xA1tra van.";
  return message;
}

std::string LogKeepingOnly(const std::string& logBytes, const UninstallActionList& kept) {
  std::set<std::pair<UninstallKind, std::string>> wanted;
  for (const auto& record : kept) wanted.insert({record.Kind, record.Text});
  const auto lines = UninstallLogLines(logBytes);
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
    if (const auto record = ParseUninstallLogLine(lines[i])) {
      if (!wanted.count({record->Kind, record->Text})) continue;
      blockHasAction = true;
    }
    block.push_back(lines[i]);
  }
  flush();
  return UninstallLogBytes(out);
}

std::string LinkOnPath(const std::string& fullPath, UninstallSystem& system, std::map<std::string, bool>& linkParts) {
  const std::size_t root = RootLength(fullPath);
  if (root == 0) return {};
  // Each part from the root down: a folder's answer serves every path in it.
  std::size_t pos = root;
  while (pos < fullPath.size()) {
    std::size_t end = pos;
    while (end < fullPath.size() && !IsSeparator(fullPath[end])) ++end;
    if (end > pos) {
      const std::string part = fullPath.substr(0, end);
      const std::string upper = paths::UpperPathName(part);
      auto known = linkParts.find(upper);
      if (known == linkParts.end()) known = linkParts.emplace(upper, system.IsReparsePoint(part)).first;
      if (known->second) return part;
    }
    pos = end + 1;
  }
  const std::string opened = system.OpenedPath(fullPath);
  if (!opened.empty() && !OpensWhereItSays(fullPath, opened)) return fullPath;
  return {};
}

namespace {

// This installation is gone and another of its application name stays: the
// shortcuts it shares with that one and the entry start that one's uninstall.
void RepointToSuccessor(const UninstallActionList& actions, const std::string& logPath, const std::string& successor,
                        UndoPlan& plan, UninstallSystem& system, UninstallOutcome& outcome) {
  if (successor.empty()) return;
  auto note = [&](const std::string& what, const std::string& reason) {
    if (!reason.empty()) outcome.Notes.push_back(what + ": " + reason);
  };
  for (const PathGroup& group : plan.Paths(actions, UninstallKind::CreateIcon)) {
    const std::string& text = group.records.front()->Text;
    if (plan.UsedByOthers(group.key) && system.FileExists(text))
      note(text, system.RepointUninstallShortcut(plan.Full(text), logPath, successor));
  }
  for (const auto& r : actions) {
    if (r.Kind != UninstallKind::WriteRegValue || !IsUninstallEntryRecord(r)) continue;
    const auto parts = SplitFirst(r.Text, 3);
    if (!text::EqualsNoCase(parts[2], "UninstallString")) continue;
    note(UndoRecordName(r), system.RepointUninstallEntry(RootKeyFromName(parts[0]), parts[1], logPath, successor));
  }
}

}  // namespace

UninstallOutcome UninstallApplication(const UninstallActionList& actions, const std::string& logPath,
                                      const UninstallScope& scope, UninstallSystem& system, CopyProgress& progress) {
  progress.Reset(static_cast<std::int64_t>(actions.size()));
  UndoPlan plan(scope, logPath, system, progress);
  UninstallOutcome outcome;
  std::map<std::string, UninstallActionList> handOver;  // by the heir's log
  std::size_t keptInDoubt = 0;
  std::vector<std::string> keptPaths;  // keys of the files and folders that stay
  auto step = [&progress](std::size_t records) {
    progress.Step(static_cast<std::int64_t>(records));
    progress.ProcessMessages();
  };
  // A thing that stays is named once, and every record of it stays.
  auto fail = [&](const PathGroup& group, const std::string& reason) {
    if (reason.empty()) return false;
    outcome.Failures.push_back({*group.records.front(), reason});
    for (const auto* r : group.records) outcome.Kept.push_back(*r);
    return true;
  };
  auto keep = [&](const PathGroup& group) {
    for (const auto* r : group.records) outcome.Kept.push_back(*r);
  };
  auto keepInDoubt = [&](const TUninstallRecord& r) {
    outcome.Kept.push_back(r);
    ++keptInDoubt;
  };
  // With another installation's log unreadable, the entry may be its too.
  if (plan.InDoubt()) {
    for (const auto& r : actions) {
      if (IsUninstallEntryRecord(r)) keepInDoubt(r);
    }
  }

  // Files, then shortcuts: each path once, whatever spellings its blocks use.
  // What the uninstaller itself needs to start again (the script copy and
  // its folder) goes last, with the entry.
  auto undoFiles = [&](bool uninstallers) {
  for (const UninstallKind kind : {UninstallKind::CopyFile, UninstallKind::CreateIcon}) {
    for (const PathGroup& group : plan.Paths(actions, kind)) {
      if (plan.ForUninstaller(group.key) != uninstallers) continue;
      const TUninstallRecord& first = *group.records.front();
      const PathVerdict verdict = plan.Verdict(first.Text, kind);
      if (verdict != PathVerdict::Protected && !plan.UsedByOthers(group.key) && system.FileExists(first.Text) &&
          plan.InDoubt(group.key)) {
        for (const auto* r : group.records) keepInDoubt(*r);
        keptPaths.push_back(group.key);
      } else if (verdict != PathVerdict::Protected && !plan.UsedByOthers(group.key) && system.FileExists(first.Text)) {
        const std::string reason = verdict == PathVerdict::Refused ? std::string(kRefusedReason)
                                                                   : plan.Undo(first.Text, [&](const std::string& full) {
                                                                       return system.DeleteFileForced(full);
                                                                     });
        if (fail(group, reason)) keptPaths.push_back(group.key);
      }
      step(group.records.size());
    }
  }
  };
  undoFiles(false);

  // Values, then the keys that are empty by then, deepest first (a key sorts
  // before the keys inside it); the uninstall entry only when all else went.
  auto undoRegistry = [&](bool entry) {
    if (plan.InDoubt()) {
      for (const auto& r : actions) {
        const bool registry = r.Kind == UninstallKind::WriteRegValue || r.Kind == UninstallKind::CreateRegKey;
        if (registry && !IsUninstallEntryRecord(r)) keepInDoubt(r);
      }
      return;
    }
    std::unordered_set<std::string> valuesDone;  // a value recorded in many blocks goes once
    for (const auto& r : actions) {
      if (r.Kind != UninstallKind::WriteRegValue || IsUninstallEntryRecord(r) != entry) continue;
      const auto parts = SplitFirst(r.Text, 3);
      const RootKey root = RootKeyFromName(parts[0]);
      if (root != RootKey::rkNone && !text::Trim(parts[1]).empty() && !plan.ValueUsedByOthers(parts) &&
          valuesDone.insert(RegistryValueId(parts)).second) {
        const std::string reason = system.DeleteRegValue(root, parts[1], parts[2]);
        if (!reason.empty()) {
          outcome.Failures.push_back({r, reason});
          outcome.Kept.push_back(r);
        }
      }
      step(1);
    }
    std::map<std::string, PathGroup> keys;
    for (const auto& r : actions) {
      if (r.Kind != UninstallKind::CreateRegKey || IsUninstallEntryRecord(r) != entry) continue;
      const auto parts = SplitFirst(r.Text, 2);
      PathGroup& group = keys[parts[0] + ";" + RegistryKeyLower(parts[1])];
      group.records.push_back(&r);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      const TUninstallRecord& r = *it->second.records.front();
      const auto parts = SplitFirst(r.Text, 2);
      const RootKey root = RootKeyFromName(parts[0]);
      if (root != RootKey::rkNone && system.RegKeyExists(root, parts[1])) {
        if (!plan.KeyUsedByOthers(it->first)) {
          fail(it->second, DeletableRegistryKey(parts[1]) ? system.RemoveEmptyRegKey(root, parts[1])
                                                           : std::string(kRefusedReason));
        } else if (const std::string heir = plan.KeyHeir(it->first); !heir.empty()) {
          handOver[heir].push_back(r);
        }
      }
      step(it->second.records.size());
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
    const std::string reason =
        plan.Undo(logPath, [&](const std::string& full) { return system.DeleteFileForced(full); });
    logGone = reason.empty();
    if (!logGone) NoteLogNotUndone(outcome, logPath, reason);
  }

  // Sorted by their full long names, each once; a folder sorts before the
  // folders inside it, so removing from the end takes the deepest first. A
  // folder that holds something that stays keeps its record.
  const auto folders = plan.Paths(actions, UninstallKind::MakeDir);
  std::vector<const PathGroup*> deepestFirst;
  for (const auto& group : folders) deepestFirst.push_back(&group);
  std::sort(deepestFirst.begin(), deepestFirst.end(),
            [](const PathGroup* a, const PathGroup* b) { return a->key > b->key; });
  auto undoFolders = [&](bool uninstallers) {
  for (const PathGroup* group : deepestFirst) {
    if (plan.ForUninstaller(group->key) != uninstallers) continue;
    const TUninstallRecord& first = *group->records.front();
    const PathVerdict verdict = plan.Verdict(first.Text, UninstallKind::MakeDir);
    if (verdict != PathVerdict::Protected && system.FolderExists(first.Text)) {
      const std::string inside = group->key + "\\";
      const bool holdsKept = std::any_of(keptPaths.begin(), keptPaths.end(),
                                         [&](const std::string& kept) { return kept.rfind(inside, 0) == 0; });
      if (holdsKept) {
        keep(*group);
      } else if (plan.InDoubt(group->key)) {
        for (const auto* r : group->records) keepInDoubt(*r);
        keptPaths.push_back(group->key);
      } else {
        const std::string reason =
            verdict == PathVerdict::Refused
                ? std::string(kRefusedReason)
                : plan.Undo(first.Text, [&](const std::string& full) {
                    return system.RemoveEmptyFolder(ExcludeTrailingChar(full, '\\'));
                  });
        if (fail(*group, reason)) {
          keptPaths.push_back(group->key);
        } else if (const std::string heir = plan.FolderHeir(group->key);
                   !heir.empty() && system.FolderExists(first.Text)) {
          // It stays for another installation's files: that one takes it.
          handOver[heir].push_back(first);
        }
      }
    }
    step(group->records.size());
  }
  };
  undoFolders(false);

  if (outcome.Kept.empty() && logGone && outcome.Failures.empty()) {
    undoRegistry(true);
    undoFiles(true);
    undoFolders(true);
    RepointToSuccessor(actions, logPath, scope.SuccessorLog, plan, system, outcome);
  } else {
    // The entry, and what its engine needs to start, stay for the next run
    // (in doubt the entry is kept already).
    for (const auto& r : actions) {
      const bool fileOrFolder =
          r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::MakeDir || r.Kind == UninstallKind::CreateIcon;
      if ((IsUninstallEntryRecord(r) && !plan.InDoubt()) || (fileOrFolder && plan.ForUninstaller(plan.Key(r.Text)))) {
        outcome.Kept.push_back(r);
        step(1);
      }
    }
  }
  for (const auto& [heir, records] : handOver) {
    if (!HandOverRecords(heir, records))
      outcome.Notes.push_back("Nem siker\xC3\xBClt \xC3\xA1tadni a megmaradt mapp\xC3\xA1kat \xC3\xA9s kulcsokat ennek "
                              "a napl\xC3\xB3nak: " + heir);
  }
  if (keptInDoubt > 0) {
    outcome.Notes.push_back(std::to_string(keptInDoubt) +
                            " bejegyz\xC3\xA9s a napl\xC3\xB3" "ban maradt, mert egy m\xC3\xA1sik telep\xC3\xADt\xC3\xA9s "
                            "napl\xC3\xB3ja most nem olvashat\xC3\xB3, \xC3\xA9s az is r\xC3\xB6gz\xC3\xADtheti "
                            "ezeket: " + logPath);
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
