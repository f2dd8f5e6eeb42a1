/*
 * Reads the set-up script into the plan's module and component lists, builds the Components page's
 * check list from them, and answers package and disk-space questions from the script's bare
 * sections. ReadInstallModules has to run before ReadComponents, which reads only the sections of
 * the modules it selected. Each component's check and enable state passes through a fixed order of
 * overrides, the later one winning. Sizes are summed with saturation so that damaged values cannot
 * wrap.
 */
#include "InstallModules.h"

#include <algorithm>
#include <limits>

#include "ExtIniFiles.h"
#include "FileNameRules.h"
#include "InstallerScripts.h"
#include "RunState.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

constexpr const char* kModulesSection = "Install Modules";
constexpr const char* kComponentsSection = "Components";
constexpr const char* kFilesSection = "Files";

using text::IsBlank;

}  // namespace

std::string ModuleSection(const TInstallModuleRecord& module, const char* section) {
  // The default module reads the bare section, so it never gets a "." prefix; a "FireBird" module
  // reads "FireBird.Components".
  return module.Name.empty() ? section : module.Name + "." + section;
}

// NumberedKey("Component", 3, "Size") gives "Component3.Size"; without a key it gives
// "Component3".
std::string NumberedKey(const char* prefix, int i, const char* key) {
  std::string name = prefix + std::to_string(i);
  if (key) name.append(".").append(key);
  return name;
}

bool SafePackName(std::string_view packName) {
  // The name becomes "<name>.dat" on the update site and in two folders: one
  // part that is a file of its own (no device such as "con"), and no ".."
  // anywhere, which the site's paths would resolve.
  return packName.find("..") == std::string_view::npos && names::IsSafeNamePart(packName);
}

void InstallPlan::ReadInstallModules(const PlanSettings& settings, bool& installFirebird25, const FileProbe& files) {
  TExtIniFile script(settings.SetupInfPath);
  ModuleList.clear();
  // The default module is pushed first and always selected, so the bare sections are always read.
  ModuleList.push_back({"", true, true, false, true});

  for (const int i : script.NumberedEntries(kModulesSection, "Name", 1)) {
    TInstallModuleRecord module;
    module.Name = script.ReadString(kModulesSection, NumberedKey("Name", i), "");
    // A blank name adds no record, so module numbers and list positions need not match.
    if (IsBlank(module.Name)) continue;
    module.PackExists =
        files.FileExists(settings.ProgramDir + script.ReadString(kModulesSection, NumberedKey("PackName", i), ""));
    module.ParamGiven =
        HasParam(settings.Params, script.ReadString(kModulesSection, NumberedKey("Parameter", i), ""));
    module.ParamRequired = script.ReadBool(kModulesSection, NumberedKey("ParamRq", i), false);
    if (module.Name == kFirebirdModuleName) {
      // The server module is selected by the request or by a due database configuration, whether
      // or not its package exists.
      module.Selected = installFirebird25 || settings.WriteDatabaseIni;
    } else {
      // Any other module needs its package beside the engine, and a parameter-gated one also needs
      // its parameter on the command line.
      module.Selected = module.PackExists && (!module.ParamRequired || module.ParamGiven);
    }
    ModuleList.push_back(std::move(module));
  }

  // The road-haulage module needs the 2.5 server: on a machine without a
  // database server its selection brings the server module with it.
  TInstallModuleRecord firebird, razavoz;
  // Both records live in ModuleList, so copies are changed and written back below. When a name is
  // absent, its copy stays default-constructed with Selected false, and nothing is pulled in.
  for (const auto& module : ModuleList) {
    if (module.Name == kFirebirdModuleName) firebird = module;
    if (module.Name == kRazavozModuleName) razavoz = module;
  }
  if (razavoz.Selected && firebird.PackExists) {
    // An unset callback counts as no server installed, so the server module is pulled in.
    const bool serverInstalled = settings.DatabaseServerInstalled && settings.DatabaseServerInstalled();
    if (!serverInstalled || installFirebird25) {
      firebird.Selected = true;
      installFirebird25 = true;
    }
  }
  for (auto& module : ModuleList) {
    if (module.Name == kFirebirdModuleName) module = firebird;
    if (module.Name == kRazavozModuleName) module = razavoz;
  }
}

void InstallPlan::ReadComponents(const std::string& scriptPath, const PlanSettings& settings,
                                 const FileProbe& files) {
  ComponentList.clear();
  TExtIniFile script(scriptPath);
  const bool customOrWeb =
      settings.Kind == InstallKindChoice::Custom || settings.Kind == InstallKindChoice::WebUpdate;
  // It stays empty until the first enabled component is asked about, so the script is prepared
  // once for all verdicts, or not at all.
  ComponentUpdateCheck needsUpdate;  // made at the first component asked about

  for (const auto& module : ModuleList) {
    if (!module.Selected) continue;
    const std::string section = ModuleSection(module, kComponentsSection);
    for (const int i : script.NumberedEntries(section, "Component", 1)) {
      auto read = [&](const char* key, const char* fallback) {
        return script.ReadString(section, NumberedKey("Component", i, key), fallback);
      };
      auto readSize = [&](const char* key) { return script.ReadInt64(section, NumberedKey("Component", i, key), 0); };
      auto readBool = [&](const char* key) { return script.ReadBool(section, NumberedKey("Component", i, key), false); };

      TComponentRecord c;
      c.Index = i;
      c.Checked = readBool("Checked");
      c.Enabled = readBool("Enabled");

      bool force = false;
      if (c.Enabled && customOrWeb && settings.ComponentNeedsUpdate) {
        if (!needsUpdate) needsUpdate = settings.ComponentNeedsUpdate(script);
        const ComponentUpdateAnswer answer = needsUpdate(i);
        c.Checked = answer.NeedsUpdate;
        c.Description = answer.Description;
        force = answer.Force;
      }

      c.PackName = read("PackName", "");
      // A name that is no plain file name points outside the program folder.
      const bool packExists = SafePackName(c.PackName) && files.FileExists(settings.ProgramDir + c.PackName + ".dat");
      // In a web update, a package missing beside the engine does not disable the component.
      if (settings.Kind != InstallKindChoice::WebUpdate && !packExists) {
        c.Enabled = false;
        c.Checked = false;
      }

      if (module.Name == kFirebirdModuleName && settings.WriteDatabaseIni) {
        c.Enabled = false;
        c.Checked = true;
      }

      c.AlwaysUpdate = readBool("AlwaysUpdate");
      c.Size = readSize("Size");
      c.PackSize = readSize("PackSize");
      c.Name = read("Name", "");
      c.Selected = c.Checked;
      c.PackMD5Checksum = read("PackMD5Checksum", "");
      c.Download = true;
      c.PackExists = packExists;

      // An engine that must update itself installs nothing but its update,
      // then restarts the set-up.
      if (settings.InstallerUpdateRequired) {
        // Only the websetup component stays checked. Its TargetDir followed by "\setup.exe
        // /restart" becomes the command run afterwards.
        if (c.PackName == kWebSetupPackName) {
          c.Enabled = false;
          c.Checked = true;
          RunAfterCommand = ReadExpandedString(script, section, NumberedKey("Component", i, "TargetDir"), "") +
                            "\\setup.exe /restart";
        } else {
          c.Enabled = false;
          c.Checked = false;
        }
      }

      // The name is compared in lower case here, so any spelling matches. The component follows
      // the check box and cannot be changed on the page.
      if (text::AsciiLower(c.PackName) == kFirebird40PackName) {
        c.Enabled = false;
        c.Checked = settings.InstallFirebird40Checked;
      }

      // This is applied last, so a forced verdict overrides the engine-update and firebird40 cases
      // above.
      if (force) {
        c.Enabled = false;
        c.Checked = true;
        c.AlwaysUpdate = true;
      }

      ComponentList.push_back(std::move(c));
      if (settings.EntryDone) settings.EntryDone();
    }
  }
}

ComponentChecklist InstallPlan::FillComponentList(const PlanSettings& settings) const {
  ComponentChecklist list;
  const bool customOrWeb =
      settings.Kind == InstallKindChoice::Custom || settings.Kind == InstallKindChoice::WebUpdate;
  for (std::size_t n = 0; n < ComponentList.size(); ++n) {
    const TComponentRecord& c = ComponentList[n];
    // Components of size 0 stay in ComponentList but never reach the page. Outside a web update,
    // those without a package are left off as well.
    if (c.Size == 0) continue;
    if (!c.PackExists && settings.Kind != InstallKindChoice::WebUpdate) continue;

    ComponentListItem item;
    item.Component = n;
    item.Caption = c.Name;
    item.Checked = c.Checked;
    // A checked component keeps its script's enable state. An unchecked one is enabled so the user
    // can tick it, unless the engine must update itself first.
    item.Enabled = (item.Checked || settings.InstallerUpdateRequired) ? c.Enabled : true;
    // In the Custom and web update kinds this overrides the line above: a checked always-updated
    // component is locked, and any other checked one is enabled.
    if (customOrWeb && item.Checked) item.Enabled = !c.AlwaysUpdate;
    if (settings.AllComponentsSwitch) item.Checked = true;
    if (c.PackName == kFirebird40PackName && !item.Checked) item.Checked = true;
    list.TotalSize = AddSizes(list.TotalSize, c.Size);
    list.Items.push_back(std::move(item));
  }
  return list;
}

std::int64_t AddSizes(std::int64_t total, std::int64_t size) {
  std::int64_t sum = 0;
  // The GCC/Clang builtin reports wrap-around instead of overflowing. The sign of size then tells
  // which end was passed: max plus 1 gives max, and min plus -1 gives min.
  if (!__builtin_add_overflow(total, size, &sum)) return sum;
  return size > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::string GetSelectedModuleNames(const std::vector<TInstallModuleRecord>& modules) {
  std::string names;
  for (const auto& module : modules) {
    // For example, the selected named modules FireBird and RAZAVOZ give "FireBird;RAZAVOZ;". The
    // default module's empty name is skipped.
    if (module.Selected && !module.Name.empty()) names += module.Name + ";";
  }
  return names;
}

std::vector<std::string> PackageFileNames(const std::string& scriptPath) {
  TExtIniFile script(scriptPath);
  std::vector<std::string> names;
  for (const int i : script.NumberedEntries(kComponentsSection, "Component", 1)) {
    // Only the bare [Components] section is read, so packages of named modules are not looked for.
    // A size of 0 or below, including a missing one, skips the entry.
    if (script.ReadInt64(kComponentsSection, NumberedKey("Component", i, "Size"), 0) <= 0) continue;
    names.push_back(script.ReadString(kComponentsSection, NumberedKey("Component", i, "PackName"), "") + ".dat");
  }
  return names;
}

bool PackagesPresent(const std::string& scriptPath, const std::string& programDir) {
  for (const std::string& name : PackageFileNames(scriptPath)) {
    // It answers at the first package found; the rest are not probed.
    if (LocalFileExists(programDir + name)) return true;
  }
  return false;
}

bool PackagesPresent() { return PackagesPresent(Run().SetupInfPath, ProgramDir()); }

std::int64_t GetRequiredSpace(const std::string& scriptPath) {
  TExtIniFile script(scriptPath);
  std::int64_t total = 0;
  for (const int i : script.NumberedEntries(kFilesSection, "File", 1)) {
    // A missing FileSize reads as 0 and adds nothing.
    total = AddSizes(total, script.ReadInt64(kFilesSection, NumberedKey("File", i, "FileSize"), 0));
  }
  return total;
}

}  // namespace kv::installer
