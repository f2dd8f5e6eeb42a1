/*
 * Turns the setup script's per-module icon and registry sections into lists of records, adds the
 * uninstall shortcut and uninstall-entry records when the run makes them, and then carries the
 * lists out through the ShortcutSystem and RegistryAccess interfaces. ReadIcons and
 * ReadRegistryEntries fill the lists that CreateIcons and UpdateRegistry then only consume. Both
 * of those append to the shared InstallActionList before each change, so an item that fails half
 * way is still in the uninstall log. CopyProgress steps once per list record, whether or not the
 * record changes anything. UpdateRegistry stops at the first failing key or value and returns its
 * message.
 */
#include "Shortcuts.h"

#include "CopyProgress.h"
#include "ExtIniFiles.h"
#include "FileNameRules.h"
#include "TextEncoding.h"

namespace kv::installer {

namespace {

// Gives the list the ';' frame that ExclusionListMatches searches for: "A;B" becomes ";A;B;" and
// ";A" becomes ";A;". An empty list becomes a lone ";", which no ";name;" search can match.
std::string FramedExclusions(std::string exclusions) {
  if (exclusions.empty() || exclusions.front() != ';') exclusions.insert(exclusions.begin(), ';');
  if (exclusions.back() != ';') exclusions.push_back(';');
  return exclusions;
}

// Expanded on every call, so the uninstall title and entry use the name as it stands when they are
// built.
std::string ExpandedApplicationName() { return ExpandVariables("$ApplicationName$"); }

}  // namespace

std::string UninstallShortcutTitle(const std::string& pattern, const std::string& applicationName) {
  // A plain replacement: a title is a file name, and any other "%" in it
  // ("(100%)") stays as typed.
  std::string title;
  std::size_t from = 0;
  // The search resumes after the last match. For "Uninstall %s" with "Editor", "%s" is found at
  // 10, "Uninstall Editor" is appended and from moves to 12. The next search fails and the empty
  // tail is added.
  for (std::size_t at = pattern.find("%s"); at != std::string::npos; at = pattern.find("%s", from)) {
    title += pattern.substr(from, at - from) + applicationName;
    from = at + 2;
  }
  return title + pattern.substr(from);
}

// Built from the settings alone, with no script entry. The placement stays a variable for
// CreateShortcut to expand, while the target and the log path are expanded here.
TIconRecord UninstallIcon(const ShortcutSettings& settings) {
  TIconRecord icon;
  icon.Placement = "$UserPrograms$";
  icon.TargetFile = ExpandVariables(kSharedEngineCopy);
  icon.Parameters = "/u /l\"" + ExpandVariables(settings.UninstallLogPath) + "\"";
  icon.Title = UninstallShortcutTitle(settings.UninstallIconTitle, ExpandedApplicationName());
  icon.IconFile = icon.TargetFile;
  icon.IconIndex = 1;  // the engine's second icon, the uninstall one
  icon.Uninstaller = true;
  return icon;
}

// Returns three records that share one base under HKEY_LOCAL_MACHINE: DisplayName and
// UninstallString on the application's uninstall key, then a value in its Installations subkey.
// That value is named by the expanded log path and its data is left empty. Every record has
// CreateKey set, so UpdateRegistry creates the uninstall key with the first record and the subkey
// with the third.
std::vector<TRegistryRecord> UninstallEntry(const ShortcutSettings& settings) {
  const std::string app = ExpandedApplicationName();
  TRegistryRecord record;
  record.Root = RootKey::rkLocalMachine;
  record.RootName = "HKEY_LOCAL_MACHINE";
  record.SubKey = kUninstallKeyPrefix + ApplicationKeyName(app);
  record.CreateKey = true;
  // A repeated installation keeps the entry in step with its log's path.
  record.OverwriteValue = true;
  // Each value copies the base, so the three differ only in ValueName, Value and, for the list
  // entry, SubKey.
  TRegistryRecord name = record;
  name.ValueName = "DisplayName";
  name.Value = app;
  TRegistryRecord command = record;
  command.ValueName = "UninstallString";
  // The engine path and the log path are quoted separately, so spaces in either stay inside one
  // argument.
  command.Value = ExpandVariables(std::string("\"") + kSharedEngineCopy + "\" /u /l\"" +
                                  ExpandVariables(settings.UninstallLogPath) + "\"");
  // Each installation of the name adds its own log to the list (and its log
  // records that value, so its uninstall takes it out again).
  TRegistryRecord listed = record;
  listed.SubKey += std::string("\\") + kInstallationLogsKey;
  listed.ValueName = ExpandVariables(settings.UninstallLogPath);
  return {name, command, listed};
}

// Opens the script once and walks the modules in order. The list gets each selected module's icons
// in script order, with the uninstall shortcut last. Unselected modules add nothing, and a missing
// key reads as the default given to ReadString or ReadInteger.
void ReadIcons(const std::vector<TInstallModuleRecord>& modules, const ShortcutSettings& settings,
               std::vector<TIconRecord>& iconList) {
  TExtIniFile script(settings.SetupInfPath);
  for (const auto& module : modules) {
    if (!module.Selected) continue;
    const std::string section = ModuleSection(module, "Icons");
    for (const int i : script.NumberedEntries(section, "Icon", 1)) {
      TIconRecord icon;
      // Placement, Parameters and Title are kept as written, while file and folder paths are
      // expanded now. The link's file name is later built from the unexpanded title.
      icon.Placement = script.ReadString(section, NumberedKey("Icon", i, "Placement"), "");
      icon.TargetFile = ExpandVariables(script.ReadString(section, NumberedKey("Icon", i, "File"), ""));
      icon.Parameters = script.ReadString(section, NumberedKey("Icon", i, "Parameters"), "");
      icon.WorkFolder = ExpandVariables(script.ReadString(section, NumberedKey("Icon", i, "WorkFolder"), ""));
      icon.Title = script.ReadString(section, NumberedKey("Icon", i, "Title"), "");
      icon.IconFile = ExpandVariables(script.ReadString(section, NumberedKey("Icon", i, "IconFile"), ""));
      icon.IconIndex = script.ReadInteger(section, NumberedKey("Icon", i, "IconIndex"), 0);
      icon.Exclusions = FramedExclusions(script.ReadString(section, NumberedKey("Icon", i, "Exclusions"), ""));
      // Only the value 1 marks a main icon; any other number, or none, leaves it false.
      icon.MainIcon = script.ReadInteger(section, NumberedKey("Icon", i, "MainIcon"), 0) == 1;
      iconList.push_back(std::move(icon));
    }
  }
  // No uninstall shortcut is added when uninstalling or when the run has uninstall disabled.
  if (settings.UninstallEnabled && !settings.UninstallMode) iconList.push_back(UninstallIcon(settings));
}

// Same walk as ReadIcons, over the Registry sections, with the three uninstall-entry records
// appended last under the same condition.
void ReadRegistryEntries(const std::vector<TInstallModuleRecord>& modules, const ShortcutSettings& settings,
                         std::vector<TRegistryRecord>& registryList) {
  TExtIniFile script(settings.SetupInfPath);
  for (const auto& module : modules) {
    if (!module.Selected) continue;
    const std::string section = ModuleSection(module, "Registry");
    for (const int i : script.NumberedEntries(section, "Reg", 1)) {
      TRegistryRecord record;
      // A missing RootKey defaults to HKEY_CURRENT_USER. A name RootKeyFromName does not know
      // gives rkNone, which UpdateRegistry steps over without writing.
      record.RootName = script.ReadString(section, NumberedKey("Reg", i, "RootKey"), "HKEY_CURRENT_USER");
      record.Root = RootKeyFromName(record.RootName);
      record.SubKey = script.ReadString(section, NumberedKey("Reg", i, "SubKey"), "");
      record.ValueName = script.ReadString(section, NumberedKey("Reg", i, "ValueName"), "");
      // Only the data is expanded; key and value names stay as written.
      record.Value = ExpandVariables(script.ReadString(section, NumberedKey("Reg", i, "ValueData"), ""));
      // As with MainIcon, only 1 switches these flags on.
      record.CreateKey = script.ReadInteger(section, NumberedKey("Reg", i, "CreateKey"), 0) == 1;
      record.OverwriteValue = script.ReadInteger(section, NumberedKey("Reg", i, "OverwriteValue"), 0) == 1;
      registryList.push_back(std::move(record));
    }
  }
  if (settings.UninstallEnabled && !settings.UninstallMode) {
    for (auto& record : UninstallEntry(settings)) registryList.push_back(std::move(record));
  }
}

// Takes the names between ';' separators and tests each one framed as ";name;", so "Docs" matches
// ";Core;Docs;" but not ";MyDocs;". Names "Core;Docs" against ";Docs;" try Core, then Docs, and
// return true. An empty name ends the walk with false, so a leading ";" or a ";;" hides the names
// after it; a trailing ";" just ends the loop.
bool ExclusionListMatches(const std::string& exclusions, const std::string& names) {
  std::size_t pos = 0;
  while (pos < names.size()) {
    std::size_t end = names.find(';', pos);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(pos, end - pos);
    if (name.empty()) return false;
    if (exclusions.find(";" + name + ";") != std::string::npos) return true;
    pos = end + 1;
  }
  return false;
}

// The backslash is added only when the expanded placement lacks one. The title goes through
// ShortcutFileName unexpanded, the same way CreateShortcut builds the path it saves to.
std::string ShortcutLinkPath(const std::string& placement, const std::string& title) {
  return IncludeTrailingChar(ExpandVariables(placement), '\\') + ShortcutFileName(title) + ".lnk";
}

std::string ShortcutFileName(const std::string& title) {
  return names::SafeNamePart(title, kShortcutNameReplacement);
}

// The three rules run in order and later ones win. DoNotCreateIcons sets the default and the two
// startup placements force it back on. A title containing the tested text is dropped whenever
// NeedMORVELIcon is false, even in a startup folder.
bool ShortcutChosen(const TIconRecord& icon, const IconChoices& choices) {
  bool make = !choices.DoNotCreateIcons;
  if (icon.Placement == "$AllUserStartup$" || icon.Placement == "$UserStartup$") make = true;
  if (icon.Title.find("VELT") != std::string::npos && !choices.NeedMORVELIcon) make = false;
  return make;
}

// The selected-module names are built once for all icons. An icon is made when it is chosen, its
// target and icon files exist (skipped for the uninstall shortcut) and no exclusion matches. The
// progress steps for every icon, made or not.
void CreateIcons(const std::vector<TIconRecord>& iconList, const std::vector<TInstallModuleRecord>& modules,
                 const IconChoices& choices, ShortcutSystem& system, InstallActionList& actions,
                 CopyProgress& progress) {
  const std::string names = GetSelectedModuleNames(modules);
  for (const auto& icon : iconList) {
    const bool filesPresent =
        icon.Uninstaller || (system.FileExists(icon.TargetFile) && system.FileExists(icon.IconFile));
    if (ShortcutChosen(icon, choices) && filesPresent && !ExclusionListMatches(icon.Exclusions, names)) {
      // Adapts ShortcutSystem to the folder test that MissingFolders takes.
      const auto folderExists = [&system](const std::string& folder) { return system.FolderExists(folder); };
      // The group folders and the link are recorded before they are made.
      RecordFoldersToMake(MissingFolders(ExpandVariables(icon.Placement), folderExists), actions);
      const std::string planned = ShortcutLinkPath(icon.Placement, icon.Title);
      actions.push_back({InstallActionKind::CreateIcon, planned});
      // An empty result leaves only the planned path recorded, and a result equal to it adds
      // nothing.
      const std::string link = system.MakeShortcut(icon);
      // A system that saves the link under another name (a .pif) has made it now.
      if (!link.empty() && link != planned) actions.push_back({InstallActionKind::CreateIcon, link});
    }
    progress.Step();
  }
}

// The operation picks the second line's text. The first line carries the root name as written, the
// sub key and the value name, and the system's words close the second line.
std::string RegistryFailureMessage(const TRegistryRecord& record, RegistryOperation operation,
                                   const std::string& systemWords) {
  const char* what = "";
  switch (operation) {
    case RegistryOperation::CreateKey: what = "A kulcs nem hozhat\xC3\xB3 l\xC3\xA9tre"; break;
    case RegistryOperation::OpenKey: what = "A kulcs nem nyithat\xC3\xB3 meg \xC3\xADr\xC3\xA1sra"; break;
    case RegistryOperation::WriteValue: what = "Az \xC3\xA9rt\xC3\xA9k nem \xC3\xADrhat\xC3\xB3"; break;
  }
  return "A Regisztrációs Adatbázis bejegyzés tárolása sikertelen! (" + record.RootName + "\\" + record.SubKey +
         ": " + record.ValueName + ")\r\n" + what + " (" + systemWords + ")";
}

// Searches an upper-cased copy, so any case matches, and cuts the original at the name's length. A
// blank value, or RUNASADMIN found after the start, deletes the whole value, and no RUNASADMIN
// keeps it. At the start, "RunAsAdmin WINXPSP3" stores "WINXPSP3", while "RUNASADMIN  " with only
// spaces after it is deleted.
LayerChange RemoveRunAsAdmin(const std::string& layers) {
  const std::string upper = text::AsciiUpper(layers);
  const std::string name = kRunAsAdminLayer;
  const std::size_t at = upper.find(name);
  if (text::IsBlank(layers) || (at != std::string::npos && at > 0)) return {LayerChange::Action::Delete, {}};
  if (at == std::string::npos) return {};
  // It leads the value: the layers after it stay, the value goes when none do.
  std::string rest = layers.substr(name.size());
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string::npos) return {LayerChange::Action::Delete, {}};
  return {LayerChange::Action::Store, rest.substr(first)};
}

// Codes 10 to 12 inclusive; every other code leaves the layers alone.
bool ClearsRunAsAdminLayer(int osVersion) { return osVersion >= 10 && osVersion <= 12; }

// Resets the progress to one step per record, including rkNone records, which step without any
// registry call. The first failing create, open or write returns its message at once. Later
// records and the layer pass are then left undone and the progress stays short of its total.
std::optional<std::string> UpdateRegistry(const std::vector<TRegistryRecord>& registryList,
                                          const std::vector<TFileRecord>& fileList, int osVersion,
                                          RegistryAccess& registry, InstallActionList& actions,
                                          CopyProgress& progress, const std::string& statusText) {
  progress.ShowStatus(statusText);
  progress.Reset(static_cast<std::int64_t>(registryList.size()));
  progress.ProcessMessages();
  for (const auto& record : registryList) {
    if (record.Root == RootKey::rkNone) {
      progress.Step();
      continue;
    }
    // The action text joins the root name and sub key with ';', and a write adds the value name as
    // a third field.
    const std::string keyText = record.RootName + ";" + record.SubKey;
    const auto failed = [&](RegistryOperation operation, unsigned long code) {
      return RegistryFailureMessage(record, operation, registry.ErrorText(code));
    };
    if (record.CreateKey && !registry.KeyExists(record.Root, record.SubKey)) {
      // Creating the key creates its missing parents too: they are this
      // run's as well, recorded outermost first like folders.
      std::vector<std::string> made = {record.SubKey};
      // Walks back one backslash at a time until a parent exists; slash > 0 stops slash - 1 from
      // wrapping and skips an empty parent. For Software\A\B with only Software present, made
      // holds Software\A\B, then Software\A. The reversed loop then records Software\A first.
      for (std::size_t slash = record.SubKey.find_last_of('\\'); slash != std::string::npos && slash > 0;
           slash = record.SubKey.find_last_of('\\', slash - 1)) {
        const std::string parent = record.SubKey.substr(0, slash);
        if (registry.KeyExists(record.Root, parent)) break;
        made.push_back(parent);
      }
      for (auto it = made.rbegin(); it != made.rend(); ++it)
        actions.push_back({InstallActionKind::CreateRegKey, record.RootName + ";" + *it});
      // The keys are already recorded, so the log lists them even when creation fails.
      const RegistryResult created = registry.CreateKey(record.Root, record.SubKey);
      if (!created) return failed(RegistryOperation::CreateKey, created.Error);
    }
    // A key that is there but cannot be opened for writing (no rights under
    // HKEY_LOCAL_MACHINE) is a failure, not a value quietly left out.
    const RegistryAccess::Opening opened = registry.OpenForWrite(record.Root, record.SubKey);
    // Missing (the key is absent and the record does not create it) is neither written nor a
    // failure; the record just steps.
    if (opened.Result == RegistryAccess::OpenResult::Failed) return failed(RegistryOperation::OpenKey, opened.Error);
    // With OverwriteValue off, an existing value is left as it is and no write is recorded.
    if (opened.Result == RegistryAccess::OpenResult::Opened &&
        (record.OverwriteValue || !registry.ValueExists(record.Root, record.SubKey, record.ValueName))) {
      actions.push_back({InstallActionKind::WriteRegValue, keyText + ";" + record.ValueName});
      const RegistryResult written = registry.WriteString(record.Root, record.SubKey, record.ValueName, record.Value);
      if (!written) return failed(RegistryOperation::WriteValue, written.Error);
    }
    progress.Step();
  }
  // Runs only after every record is written, and it cannot fail the step. Each .exe target's layer
  // value is read; a target with no value is skipped, and Keep leaves the value untouched.
  if (ClearsRunAsAdminLayer(osVersion)) {
    for (const auto& file : fileList) {
      if (file.ExeKind != kExeKindExe) continue;
      const auto layers = registry.ReadLayers(file.TargetFile);
      if (!layers) continue;
      const LayerChange change = RemoveRunAsAdmin(*layers);
      if (change.action == LayerChange::Action::Delete) registry.DeleteLayers(file.TargetFile);
      if (change.action == LayerChange::Action::Store) registry.WriteLayers(file.TargetFile, change.layers);
    }
  }
  return std::nullopt;
}

}  // namespace kv::installer
