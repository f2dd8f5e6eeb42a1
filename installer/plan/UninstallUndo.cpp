// The uninstall itself: each recorded path worked out once (its full long
// form, the guards' verdict, whether a link lies on it, whether another
// installation still records it), then undone in the order the log's kinds
// ask, what stays named and kept, what another installation still needs
// handed to its log.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "CopyProgress.h"
#include "FileCopy.h"
#include "PathIdentity.h"
#include "RelaunchCopies.h"
#include "Shortcuts.h"
#include "TextEncoding.h"
#include "UninstallLog.h"
#include "UninstallLogParts.h"
#include "w32Utils.h"

namespace kv::installer {

using namespace uninstall_log;

namespace {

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
    const std::string logKey = LogKey(logPath);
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
      if (r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::CreateIcon || r.Kind == UninstallKind::MakeDir ||
          r.Kind == UninstallKind::UsedFile) {
        const std::string& key = Key(r.Text);
        if (r.Kind == UninstallKind::MakeDir) {
          otherFolders_.insert(key);
        } else {
          usedFiles_.insert(key);
        }
        // A file another installation only found in place goes to it with
        // this one's record of making it; one it made itself it takes anyway.
        if (r.Kind == UninstallKind::UsedFile && !log.empty()) fileHeirs_.emplace(key, log);
        if (r.Kind == UninstallKind::CopyFile) otherMadeFiles_.insert(key);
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
  // The log's path may be given in any form ("/l" takes it as typed): the
  // file system always says its long form.
  std::string LogKey(const std::string& logPath) {
    return paths::KeyOfFullPath(system_.Paths().FullLongPath(logPath));
  }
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
  // The log of another installation that uses this file without having
  // made it: the one to hand this installation's record of it to.
  std::string FileHeir(const std::string& key) const {
    const auto heir = fileHeirs_.find(key);
    return heir == fileHeirs_.end() || otherMadeFiles_.count(key) ? std::string() : heir->second;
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

  // Deletes the file (or the empty folder) the text names, never through a
  // link; why it stays, or nothing.
  std::string Delete(const std::string& text, bool folder) {
    return DeleteNotThroughLink(ExcludeTrailingChar(Full(text), '\\'), folder, system_, linkParts_);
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
    // A full path without "~" holds no short name the system made (those
    // always carry one): it is its own long form, and the file system need
    // not look up each of its parts (under Wine a look-up reads the folder).
    const bool ownLongForm =
        RootLength(text) > 0 && text.find('~') == std::string::npos && CanonicalRecordPath(text) == text;
    facts.full = ownLongForm ? text : system_.Paths().FullLongPath(text);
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
  std::unordered_map<std::string, std::string> folderHeirs_, keyHeirs_, fileHeirs_;
  std::unordered_set<std::string> otherMadeFiles_;
  std::map<std::string, bool> linkParts_;
};

}  // namespace

std::string DeleteNotThroughLink(const std::string& fullPath, bool folder, UninstallSystem& system,
                                 std::map<std::string, bool>& linkParts) {
  // Each folder from the root down: a folder's answer serves every path in
  // it, and names the link the user made.
  std::size_t pos = RootLength(fullPath);
  while (pos < fullPath.size()) {
    std::size_t end = pos;
    while (end < fullPath.size() && !IsSeparator(fullPath[end])) ++end;
    if (end >= fullPath.size()) break;
    if (end > pos) {
      const std::string part = fullPath.substr(0, end);
      const std::string upper = paths::UpperPathName(part);
      auto known = linkParts.find(upper);
      if (known == linkParts.end()) known = linkParts.emplace(upper, system.IsReparsePoint(part)).first;
      if (known->second) return kThroughLinkReason + part;
    }
    pos = end + 1;
  }
  // What is open is what gets deleted: a link put anywhere on the path after
  // the folders were asked shows in what the handle names.
  std::string why;
  const auto opened = system.OpenForDelete(fullPath, folder, why);
  if (!opened) return why;
  if (opened->IsReparsePoint()) return kThroughLinkReason + fullPath;
  const std::string reached = opened->FinalPath();
  // A path the system cannot name may lead anywhere: it stays.
  if (reached.empty() || !OpensWhereItSays(fullPath, reached)) return kThroughLinkReason + fullPath;
  return opened->MarkDeleted();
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
                                      const UninstallScope& scope, UninstallSystem& system, CopyProgress& progress,
                                      std::optional<std::string_view> readLog) {
  // The bar moves from the first record: working out each record's path
  // (once per spelling) is the first half of its way, the undoing the second.
  progress.Reset(2 * static_cast<std::int64_t>(actions.size()));
  UndoPlan plan(scope, logPath, system, progress);
  for (const auto& r : actions) {
    if (r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::CreateIcon || r.Kind == UninstallKind::MakeDir)
      plan.Key(r.Text);
    progress.Step();
  }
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
        // Whether it is there is asked only where the answer decides: a
        // delete of what is gone simply finds nothing.
        const bool mayGo = verdict != PathVerdict::Protected && !plan.UsedByOthers(group.key);
        const bool inDoubt = mayGo && plan.InDoubt(group.key);
        const bool there = mayGo && (verdict == PathVerdict::Undo && !inDoubt ? true : system.FileExists(first.Text));
        if (kind == UninstallKind::CopyFile && plan.UsedByOthers(group.key)) {
          // It stays for another installation that found it in place: that
          // one takes it, so the last installation having it removes it.
          if (const std::string heir = plan.FileHeir(group.key); !heir.empty() && system.FileExists(first.Text))
            handOver[heir].push_back(first);
        }
        if (there && inDoubt) {
          for (const auto* r : group.records) keepInDoubt(*r);
          keptPaths.push_back(group.key);
        } else if (there) {
          std::string reason =
              verdict == PathVerdict::Refused
                  ? std::string(kRefusedReason)
                  : plan.Delete(first.Text, false);
          // What could not go but is no file (nothing there, a folder in its
          // place, or nothing of it found through a link): nothing to keep.
          if (!reason.empty() && !system.FileExists(first.Text)) reason.clear();
          if (fail(group, reason)) keptPaths.push_back(group.key);
        }
        step(group.records.size());
      }
    }
  };
  undoFiles(false);
  // Once a bootstrapper this installation put in a year folder is gone, the
  // copies it ran from and its daily logs there go too (nothing records
  // them, and they would keep the folder); a copy still running stays.
  for (const PathGroup& group : plan.Paths(actions, UninstallKind::CopyFile)) {
    const std::string& path = group.records.front()->Text;
    if (!IsRelaunchingBootstrapper(path) || plan.UsedByOthers(group.key) || system.FileExists(path)) continue;
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    if (plan.InDoubt(plan.Key(folder))) continue;
    for (const auto& name : system.FileNamesIn(folder)) {
      if (IsRelaunchCopyName(name)) plan.Delete(folder + "\\" + name, false);
    }
    const std::string logs = folder + "\\Log";
    if (!system.FolderExists(logs)) continue;
    const std::vector<std::string> names = system.FileNamesIn(logs);
    if (!std::all_of(names.begin(), names.end(), [](const std::string& n) { return IsBootstrapperDailyLogName(n); }))
      continue;
    for (const auto& name : names) plan.Delete(logs + "\\" + name, false);
    plan.Delete(logs, true);
  }
  // A file found in place is never this installation's to remove.
  step(static_cast<std::size_t>(std::count_if(actions.begin(), actions.end(),
                                              [](const TUninstallRecord& r) { return r.Kind == UninstallKind::UsedFile; })));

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
    if (entry && scope.SuccessorLog.empty()) {
      // The last installation of the name: the entry goes in one call, so
      // that it never stands without its command while its list still says
      // what is to finish.
      for (const auto& r : actions) {
        if (r.Kind != UninstallKind::WriteRegValue || !IsUninstallEntryRecord(r)) continue;
        const auto parts = SplitFirst(r.Text, 3);
        if (!text::EqualsNoCase(parts[2], "UninstallString") ||
            !valuesDone.insert(RegistryKeyId(parts[0], parts[1]) + ";whole").second)
          continue;
        const std::string reason = system.RemoveFinishedEntry(RootKeyFromName(parts[0]), parts[1], logPath);
        if (!reason.empty()) {
          outcome.Failures.push_back({r, reason});
          outcome.Kept.push_back(r);
        }
      }
    }
    if (entry) {
      // The entry's list names this log also when no record says so (an
      // engine older than the list wrote none): it goes first, so the
      // entry's key can go when it is left empty.
      for (const auto& r : actions) {
        if (r.Kind != UninstallKind::WriteRegValue || !IsUninstallEntryRecord(r)) continue;
        const auto parts = SplitFirst(r.Text, 3);
        if (!text::EqualsNoCase(parts[2], "UninstallString") ||
            !valuesDone.insert(RegistryKeyId(parts[0], parts[1]) + ";list").second)
          continue;
        const std::string reason = system.UnlistInstallation(RootKeyFromName(parts[0]), parts[1], logPath);
        if (!reason.empty()) {
          outcome.Failures.push_back({r, reason});
          outcome.Kept.push_back(r);
        }
      }
    }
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

  // Every recorded folder that is empty now goes, but those that hold the
  // log: a run stopped from here on leaves the log and the entry, and the
  // next run finishes from them.
  std::string logBytes(readLog ? *readLog : std::string_view());
  bool logRead = readLog.has_value();
  const bool isLog = system.FileExists(logPath) && (logRead ? IsUninstallLogBytes(logBytes) : IsUninstallLog(logPath));
  if (isLog && !logRead) {
    try {
      logRead = ReadFileBytes(logPath, logBytes);
    } catch (const std::exception&) {
    }
  }
  const std::string logKey = isLog ? plan.LogKey(logPath) : std::string();
  auto holdsLog = [&logKey](const PathGroup& group) {
    return !logKey.empty() && logKey.rfind(group.key + "\\", 0) == 0;
  };

  // Sorted by their full long names, each once; a folder sorts before the
  // folders inside it, so removing from the end takes the deepest first. A
  // folder that holds something that stays keeps its record.
  const auto folders = plan.Paths(actions, UninstallKind::MakeDir);
  std::vector<const PathGroup*> deepestFirst;
  for (const auto& group : folders) deepestFirst.push_back(&group);
  std::sort(deepestFirst.begin(), deepestFirst.end(),
            [](const PathGroup* a, const PathGroup* b) { return a->key > b->key; });
  bool logGone = !isLog;
  auto undoFolders = [&](bool uninstallers, bool ofTheLog) {
    for (const PathGroup* group : deepestFirst) {
      if (plan.ForUninstaller(group->key) != uninstallers || holdsLog(*group) != ofTheLog) continue;
      const TUninstallRecord& first = *group->records.front();
      const PathVerdict verdict = plan.Verdict(first.Text, UninstallKind::MakeDir);
      if (verdict != PathVerdict::Protected && system.FolderExists(first.Text)) {
        const std::string inside = group->key + "\\";
        const bool holdsKept = std::any_of(keptPaths.begin(), keptPaths.end(),
                                           [&](const std::string& kept) { return kept.rfind(inside, 0) == 0; });
        if (holdsKept || (ofTheLog && !logGone)) {
          // It holds what stays, or the log that keeps it.
          keep(*group);
        } else if (plan.InDoubt(group->key)) {
          for (const auto* r : group->records) keepInDoubt(*r);
          keptPaths.push_back(group->key);
        } else {
          const std::string reason =
              verdict == PathVerdict::Refused
                  ? std::string(kRefusedReason)
                  : plan.Delete(first.Text, true);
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
  undoFolders(false, false);

  // The entry's commands, each once.
  std::vector<const TUninstallRecord*> entryCommands;
  {
    std::unordered_set<std::string> seen;
    for (const auto& r : actions) {
      if (r.Kind != UninstallKind::WriteRegValue || !IsUninstallEntryRecord(r)) continue;
      const auto parts = SplitFirst(r.Text, 3);
      if (text::EqualsNoCase(parts[2], "UninstallString") && seen.insert(RegistryKeyLower(parts[1])).second)
        entryCommands.push_back(&r);
    }
  }
  // The log goes next, unless it is to keep what could not be undone. The
  // entry's list says first that this installation is removed and which of
  // its folders still wait (those that hold the log): a run stopped once the
  // log is gone finishes from that mark.
  if (isLog && outcome.Kept.empty()) {
    // The list beside the script copy forgets this installation first.
    for (const auto& r : actions) {
      if (r.Kind != UninstallKind::CopyFile || !plan.ForUninstaller(plan.Key(r.Text))) continue;
      const std::string& full = plan.Full(r.Text);
      if (!text::EqualsNoCase(full.substr(full.find_last_of('\\') + 1), kInstallationListFile)) continue;
      if (const std::string reason = system.UnlistBesideScriptCopy(full, logPath); !reason.empty())
        outcome.Notes.push_back(full + ": " + reason);
    }
    std::vector<std::string> waiting;
    for (const PathGroup* group : deepestFirst) {
      if (holdsLog(*group) && !plan.ForUninstaller(group->key) &&
          plan.Verdict(group->records.front()->Text, UninstallKind::MakeDir) == PathVerdict::Undo)
        waiting.push_back(plan.Full(group->records.front()->Text));
    }
    bool marked = true;
    for (const TUninstallRecord* r : entryCommands) {
      const auto parts = SplitFirst(r->Text, 3);
      const std::string reason = system.MarkInstallationRemoved(RootKeyFromName(parts[0]), parts[1], logPath, waiting);
      if (!reason.empty()) {
        outcome.Failures.push_back({*r, reason});
        marked = false;
      }
    }
    if (marked) {
      const std::string reason = plan.Delete(logPath, false);
      logGone = reason.empty();
      if (!logGone) NoteLogNotUndone(outcome, logPath, reason);
    }
  }
  undoFolders(false, true);

  if (outcome.Kept.empty() && logGone && outcome.Failures.empty()) {
    // The entry and the shortcut lead to the successor first (until then
    // they name this log, whose mark says what is left); what the
    // uninstaller needed goes with the last installation; the entry last.
    RepointToSuccessor(actions, logPath, scope.SuccessorLog, plan, system, outcome);
    undoFiles(true);
    undoFolders(true, false);
    undoFolders(true, true);
    undoRegistry(true);
  } else {
    // The entry, and what its engine needs to start, stay for the next run
    // (in doubt the entry is kept already).
    for (const auto& r : actions) {
      const bool fileOrFolder =
          r.Kind == UninstallKind::CopyFile || r.Kind == UninstallKind::MakeDir || r.Kind == UninstallKind::CreateIcon;
      // Only what is there: a record of a temporary file since moved into
      // place names nothing to keep.
      auto there = [&] {
        return r.Kind == UninstallKind::MakeDir ? system.FolderExists(r.Text) : system.FileExists(r.Text);
      };
      if ((IsUninstallEntryRecord(r) && !plan.InDoubt()) ||
          (fileOrFolder && plan.ForUninstaller(plan.Key(r.Text)) && there())) {
        outcome.Kept.push_back(r);
        step(1);
      } else if (r.Kind == UninstallKind::UsedFile) {
        // What stays of the installation still uses what it found in place.
        outcome.Kept.push_back(r);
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
      // A log that could not be read stays whole: it still records what stays.
      written = logRead && ReplaceFileContent(logPath, LogKeepingOnly(logBytes, outcome.Kept));
    } catch (const std::exception&) {
    }
    if (!written) NoteLogNotUndone(outcome, logPath, "a napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3");
  }
  return outcome;
}

}  // namespace kv::installer
