/*
 * Holds the wizard pages' decisions as plain functions over strings, script readers and flags,
 * with no windows involved. Install-kind items are "title;description" strings that
 * InstallKindItem builds and that InstallKindTitle and InstallKindDescription split. Other groups
 * pick the initial and command-line kind and year, place the destination on a drive, and sum the
 * checked components' sizes. The rest build the summary's tab-indented lines, the copy page's
 * progress count and messages, and the server setup's command line.
 */
#include "WizardPagesLogic.h"

#include <cctype>

#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "InstallModules.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

using text::Trim;

constexpr const char* kInstallTypeSection = "Install Type Page";
constexpr const char* kUninstallTypeSection = "unInstall Type Page";

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The first parameter (after the program) that begins with the prefix, case
// ignored; empty when none does.
std::string FirstParamWithPrefix(const std::vector<std::string>& params, const std::string& prefix) {
  // Index 0 is the program itself, so only a positive index counts as a match; any other result
  // gives an empty string.
  const int index = FindParamPrefix(params, prefix);
  return index > 0 ? params[static_cast<std::size_t>(index)] : std::string();
}

std::string WithoutTrailingBackslash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

std::string ExpandLineBreaks(const std::string& text, const std::string& marker) {
  // An empty marker would be found at the same position again and again without advancing, so the
  // text is returned unchanged.
  if (marker.empty()) return text;
  std::string out;
  std::size_t from = 0;
  // Each match appends the text before it plus a CRLF; for example, the two-character marker \n in
  // one\ntwo yields one, CRLF, two.
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from)) {
    out.append(text, from, at - from).append("\r\n");
    from = at + marker.size();
  }
  return out.append(text, from, std::string::npos);
}

// ---- install-kind page ---------------------------------------------------------

std::string InstallKindItem(const std::string& title, const std::string& info) {
  // Info values write their line breaks as a backslash followed by n; the first semicolon in the
  // item is the split point that the title and description readers use.
  return title + ";" + ExpandLineBreaks(info, "\\n");
}

// Without a semicolon the whole item is the title, because substr up to npos takes everything.
std::string InstallKindTitle(const std::string& item) { return item.substr(0, item.find(';')); }

std::string InstallKindDescription(const std::string& item) {
  const std::size_t semicolon = item.find(';');
  return semicolon == std::string::npos ? std::string() : item.substr(semicolon + 1);
}

bool StandardKindsOffered(bool packagesPresent, bool silentMode, const std::string& installModeParam) {
  // An install-mode parameter that is not blank offers the standard kinds even in a silent run or
  // when no packages are present.
  return (packagesPresent && !silentMode) || !text::IsBlank(installModeParam);
}

InstallKindList ReadInstallKinds(const TExtIniFile& script, bool standardKindsOffered) {
  InstallKindList kinds;
  const std::string s = kInstallTypeSection;
  kinds.info = script.ReadString(s, "Info", "");
  auto add = [&](const char* title, const char* info) {
    kinds.items.push_back(InstallKindItem(script.ReadString(s, title, ""), script.ReadString(s, info, "")));
    // The lambda returns the new item's index so that the custom and web-update positions can be
    // stored, since they depend on which kinds came before.
    return static_cast<int>(kinds.items.size()) - 1;
  };
  if (standardKindsOffered) {
    add("Compact", "CompactInfo");
    add("Full", "FullInfo");
    add("Typical", "TypicalInfo");
    // Custom is offered only together with the three standard kinds, so its index is always 3.
    if (script.ReadBool(s, "CustomEnabled", false)) kinds.customIndex = add("Custom", "CustomInfo");
  }
  // Web update sits at index 4 after custom, at 3 without custom, and at 0 when the standard kinds
  // are not offered.
  if (script.ReadBool(s, "WebUpdateEnabled", false)) kinds.webUpdateIndex = add("WebUpdate", "WebUpdateInfo");
  // The default is 2, which is Typical when the standard kinds are present; InitialKindSelection
  // drops a value that falls outside the list.
  kinds.defaultSelected = script.ReadInteger(s, "DefaultSelected", 2);
  return kinds;
}

InstallKindList ReadUninstallKinds(const TExtIniFile& script, bool packagesPresent) {
  InstallKindList kinds;
  const std::string s = kUninstallTypeSection;
  kinds.info = script.ReadString(s, "Info", "");
  auto add = [&](const char* title, const char* fallback, const char* info) {
    // Unlike the install kinds, each uninstall title has a fallback text for when the script
    // leaves it out.
    kinds.items.push_back(InstallKindItem(script.ReadString(s, title, fallback), script.ReadString(s, info, "")));
  };
  add("unInstall", "Full Uninstall", "unInstallInfo");
  // Repair needs both the packages and the script switch, while rollback needs only its switch, so
  // rollback's index is 1 or 2.
  if (packagesPresent && script.ReadBool(s, "RepairEnabled", false)) {
    add("Repair", "Repair last install", "RepairInfo");
  }
  if (script.ReadBool(s, "RollbackEnabled", false)) add("Rollback", "Rollback last install", "RollbackInfo");
  kinds.defaultSelected = script.ReadInteger(s, "DefaultSelected", 0);
  return kinds;
}

int InitialKindSelection(int remembered, int itemCount, int defaultSelected) {
  // A remembered choice wins over the default even when it is out of range, and then nothing is
  // selected; for example, remembered 3 with 3 items gives -1.
  if (remembered != -1) return remembered < itemCount ? remembered : -1;
  // A single item is always selected, whatever the default says.
  if (itemCount == 1) return 0;
  return defaultSelected >= 0 && defaultSelected < itemCount ? defaultSelected : -1;
}

int InstallModeSelection(const std::string& installModeParam, const InstallKindList& kinds, int current) {
  const std::string mode = Trim(installModeParam);
  const int count = static_cast<int>(kinds.items.size());
  int wanted = -1;
  // Modes are compared after trimming but with their case kept, so "Full" matches none of them.
  if (mode == "minimal") wanted = 0;
  if (mode == "full") wanted = 1;
  if (mode == "typical") wanted = 2;
  // Without the standard kinds the list holds one item at most, the web update.
  if (wanted >= 0 && count < 3) wanted = -1;
  // Custom and web update are checked after the guard above, so they use their stored indices even
  // when the list is short.
  if (mode == "custom") wanted = kinds.customIndex;
  if (mode == "wwwupdate") wanted = kinds.webUpdateIndex;
  // A mode that is unknown, or whose index lies outside the list, keeps the current selection.
  return wanted >= 0 && wanted < count ? wanted : current;
}

std::optional<int> YearParamSelection(const std::vector<std::string>& params, const std::vector<std::string>& years) {
  std::string param = FirstParamWithPrefix(params, "/y");
  if (param.empty()) param = FirstParamWithPrefix(params, "-y");
  if (param.empty()) return std::nullopt;
  // The four characters after the two-character switch are taken, so "/y2015x" looks for "2015",
  // and a shorter parameter gives a shorter text.
  const std::string year = param.substr(2, 4);
  for (std::size_t i = 0; i < years.size(); ++i) {
    if (years[i] == year) return static_cast<int>(i);
  }
  // nullopt means no year switch was given, while -1 means a switch was given but names none of
  // the offered years.
  return -1;
}

// The comparison is between strings, so four-digit years order as numbers do: "2007" comes before
// "2008".
bool YearBefore(const std::string& year, const std::string& limit) { return year < limit; }

bool OpSystemChoiceOpen(const std::string& selectedYear) { return YearBefore(selectedYear, "2008"); }

WebUpdateTarget WebUpdateTargetFor(const std::string& internetUpdateSite, const std::string& year, bool windows,
                                   const std::string& destination) {
  WebUpdateTarget target;
  // The year is appended directly, so the site text must already end with its separator.
  target.baseUrl = internetUpdateSite + year + "/";
  // Only the destination's first character is kept as the drive letter.
  const std::string drive = destination.substr(0, 1);
  if (windows) {
    target.destination = drive + ":\\kelvora.win";
    // Windows years before 2013 lose the icon page; a non-Windows target always does.
    target.removeIconPage = YearBefore(year, "2013");
  } else {
    target.baseUrl += "dos/";
    target.destination = drive + ":\\kelvora.ins";
    target.removeIconPage = true;
  }
  return target;
}

// ---- destination page -------------------------------------------------------

std::optional<char> DriveSwitchLetter(const std::vector<std::string>& params) {
  // The two switch forms are tried in turn, scanning every parameter for /d before any for -d and
  // skipping the program at index 0.
  for (const char* prefix : {"/d", "-d"}) {
    for (std::size_t i = 1; i < params.size(); ++i) {
      const std::string& p = params[i];
      // At least one character must follow the switch, so "/d" alone is ignored; the switch itself
      // is matched without regard to case.
      if (p.size() < 3 || text::AsciiLower(p.substr(0, 2)) != prefix) continue;
      const std::string rest = p.substr(2);
      // The accepted forms are a letter, a letter plus a colon, or a letter plus a colon and a
      // backslash, so "/dE", "-de:" and "/De:\" all give 'E'.
      if (IsLetter(rest[0]) && (rest.size() == 1 || rest.substr(1) == ":" || rest.substr(1) == ":\\")) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
      }
    }
  }
  return std::nullopt;
}

std::string DestinationOnDrive(const std::string& destination, char letter) {
  // With no destination, the result is the drive's root; for example, 'D' gives D:\.
  if (destination.empty()) return std::string(1, letter) + ":\\";
  std::string moved = destination;
  // Only the first character is replaced, so C:\Prog moved to 'D' becomes D:\Prog.
  moved[0] = letter;
  return moved;
}

std::string MegabytesText(std::int64_t bytes) {
  // There are 1048576 bytes to a MB, so 1572864 bytes prints as 1.50 MB, using the Hungarian
  // settings' decimal separator; the %n in the next function adds thousands grouping as well.
  return delphi::Format("%.2f MB", {static_cast<double>(bytes) / 1048576.0}, delphi::HungarianFormatSettings());
}

std::string MegabytesGroupedText(std::int64_t bytes) {
  return delphi::Format("%.2n MB", {static_cast<double>(bytes) / 1048576.0}, delphi::HungarianFormatSettings());
}

ComponentSums SumCheckedComponents(std::vector<TComponentRecord>& components,
                                   const std::vector<ComponentListItem>& items) {
  ComponentSums sums;
  // Each component takes the checked state of the first item with the same caption; a component
  // without an item keeps its Selected value and adds no size.
  for (TComponentRecord& component : components) {
    for (const ComponentListItem& item : items) {
      if (item.Caption != component.Name) continue;
      component.Selected = item.Checked;
      if (item.Checked) {
        sums.required = AddSizes(sums.required, component.Size);
        sums.download = AddSizes(sums.download, component.PackSize);
      }
      break;
    }
  }
  // anyChecked looks at every item, so a checked item that matches no component still counts.
  for (const ComponentListItem& item : items) sums.anyChecked = sums.anyChecked || item.Checked;
  return sums;
}

DriveRow MakeDriveRow(char letter, const std::string& name, std::int64_t totalBytes, std::int64_t freeBytes,
                      std::int64_t requiredBytes) {
  DriveRow row;
  row.letter = letter;
  // For example, 'C' with the name System gives "C: (System)"; the raw free byte count is kept
  // beside the formatted texts.
  row.caption = std::string(1, letter) + ": (" + name + ")";
  row.total = MegabytesText(totalBytes);
  row.free = MegabytesText(freeBytes);
  row.required = MegabytesText(requiredBytes);
  row.freeBytes = freeBytes;
  return row;
}

std::string DestinationForDriveRow(char letter, bool network, const std::optional<std::string>& remoteName,
                                   const std::string& scriptDestination) {
  // A network drive whose remote name is unknown, or contains the folder name that the web-update
  // Windows target uses, is taken at its root; otherwise the script's destination is moved onto
  // that drive.
  if (network && (!remoteName || remoteName->find("kelvora.win") != std::string::npos)) {
    return std::string(1, letter) + ":\\";
  }
  return DestinationOnDrive(scriptDestination, letter);
}

bool ShortcutPointsElsewhere(const std::string& shortcutTargetFolder, const std::string& destination) {
  return LowerCasePath(WithoutTrailingBackslash(shortcutTargetFolder)) !=
         LowerCasePath(WithoutTrailingBackslash(destination));
}

std::string InstallPlaceChangedQuestion(const std::string& oldFolder, const std::string& destination) {
  // The old folder is shown with any trailing backslash it has, while the new destination has its
  // trailing backslashes removed.
  return "A megadott célhely és a korábbi telepítés útvonala eltér egymástól!\r\n\r\n"
         "A korábbi telepítés útvonala: " +
         LowerCasePath(oldFolder) + "\r\nA megadott célhely: " +
         LowerCasePath(WithoutTrailingBackslash(destination)) +
         "\r\n\r\nHa a korábbi telepítéstől eltérő helyre telepíti a programot, akkor minden beállítást újra meg "
         "kell adnia és vissza kell töltenie az összes adatot.\r\n\r\n"
         "Biztosan új helyre akarja telepíteni a programot?";
}

bool FreshDatabaseConfigDue(bool windows, bool programYearDefined, bool serverArchivePresent,
                            bool serverInstalled, bool yearIniExists) {
  // Every condition must hold: a Windows target, a defined year, a server archive, no installed
  // server and no year ini; any one of them failing skips the fresh config.
  return windows && programYearDefined && serverArchivePresent && !serverInstalled && !yearIniExists;
}

bool InstallFirebird25Due(bool serverArchivePresent, bool writeDatabaseIni, bool serverFolderKnown,
                          bool serverOlder) {
  // When an archive is present, a database ini to write is enough; otherwise the server's folder
  // must be known and the server must be older.
  return serverArchivePresent && (writeDatabaseIni || (serverFolderKnown && serverOlder));
}

// ---- icon pages ----------------------------------------------------------

bool ShortcutsRefused(const std::string& createShortcutParam) { return Trim(createShortcutParam) != "true"; }

// ---- summary ------------------------------------------------------------------

SummaryTexts ReadSummaryTexts(const TExtIniFile& script) {
  // Every text comes from the Summary section with an empty default, and the braces rely on the
  // order of SummaryTexts' members.
  auto read = [&](const char* key) { return script.ReadString("Summary", key, ""); };
  return {read("ApplicationInstall"), read("SelectedFolder"), read("UserInfo"),
          read("UserInfoName"),       read("UserInfoOrg"),    read("eUserSerial"),
          read("InstallType"),        read("Components"),     read("IconsFolder")};
}

std::vector<std::string> SummaryLines(const SummaryTexts& texts, const SummaryInputs& in) {
  // The lines start with an empty one; each group then opens with an empty line, has its heading
  // indented one tab and its values two tabs.
  std::vector<std::string> lines{"", "\t" + texts.applicationInstall};
  if (in.installFirebird25) lines.push_back("\t\tFireBird 2.5.4.26856 kiszolgáló alkalmazás");
  lines.push_back("\t\t" + InstallKindTitle(in.applicationName));
  lines.insert(lines.end(), {"", "\t" + texts.selectedFolder, "\t\t" + in.destination});
  if (in.serialPageShown) {
    lines.insert(lines.end(), {"", "\t" + texts.userInfo, "\t\t" + texts.userInfoName + ": " + in.userName,
                               "\t\t" + texts.userInfoOrg + ": " + in.userOrg});
    // Any value, an empty string included, prints this line, so a blank serial shows only its
    // label.
    if (in.userSerial) lines.push_back("\t\t" + texts.userSerial + ": " + *in.userSerial);
  }
  if (in.kindPageShown) {
    lines.insert(lines.end(), {"", "\t" + texts.installType, "\t\t" + InstallKindTitle(in.kindItem)});
    if (in.listsComponents) {
      lines.insert(lines.end(), {"", "\t" + texts.components});
      for (const auto& component : in.checkedComponents) lines.push_back("\t\t" + component);
    }
  }
  // The icon folder appears only when the icon page was shown and shortcuts were not refused.
  if (in.iconPageShown && !in.iconsRefused) {
    lines.insert(lines.end(), {"", "\t" + texts.iconsFolder, "\t\t" + in.iconFolder});
  }
  return lines;
}

// ---- copy page ------------------------------------------------------------------

int FileListProgressMax(const TExtIniFile& script, bool componentsRead) {
  // Once the components have been read, their entries no longer count towards the progress
  // maximum; only the files do.
  const int files = static_cast<int>(script.NumberedEntries("Files", "File", 1).size());
  return componentsRead ? files
                        : static_cast<int>(script.NumberedEntries("Components", "Component", 1).size()) + files;
}

std::string LockedFilesArticleUrl() {
  return "https://www.kelvora.hu/egy-vagy-tobb-frissitendo-fajl-zarolva-van-2";
}

std::string LockedFilesMessage(const std::vector<std::string>& lockedTargets, const std::string& articleUrl) {
  std::string list;
  for (const auto& target : lockedTargets) list += target + "\r\n";
  // Trim removes the CRLF after the last target, so the list sits between the blank lines with no
  // extra break.
  return "Egy vagy több frissítendő fájl zárolva van.\r\n\r\n" + Trim(list) +
         "\r\n\r\nKérjük győzödjön meg arról, hogy minden munkaállomáson kiléptek az összes Kelvora programból, "
         "mielőtt újraindítja a Telepítőt!\r\n\r\n"
         "Kérjük olvassa el tájékoztatónkat a hibaüzenettel kapcsolatban a következő Internetcímen: " +
         articleUrl;
}

// The 64-bit server selects the x64 program and otherwise the Win32 one; the path keeps the
// $TempFolder$ variable unexpanded.
std::string FirebirdSetupProgram(bool server64) {
  return server64 ? "$TempFolder$\\Firebird-2.5.4.26856_0_x64.exe" : "$TempFolder$\\Firebird-2.5.4.26856_0_Win32.exe";
}

std::string FirebirdSetupArguments(const std::string& defaultDestination, bool classicServer) {
  // The classic or super server component comes first, followed by the same three shared
  // components in both cases.
  const std::string components =
      classicServer ? "ServerComponent\\ClassicServerComponent,ServerComponent,DevAdminComponent,ClientComponent"
                    : "ServerComponent\\SuperServerComponent,ServerComponent,DevAdminComponent,ClientComponent";
  // The log path is built from the default destination, and the restart exit code requested here
  // is the one that FirebirdSetupSucceeded accepts besides 0.
  return "/SP- /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + defaultDestination +
         "\\fbsetup.log%\" /NOCANCEL /NORESTART /RESTARTEXITCODE=32767 /FORCE "
         "/TASKS=\"UseGuardianTask,UseApplicationTask,InstallCPLAppletTask,MenuGroupTask,CopyFbClientAsGds32Task,"
         "CopyFbClientToSysTask\" /COMPONENTS=\"" +
         components + "\"";
}

// Exit code 0 and the restart code 32767 requested in the arguments count as success; any other
// code is a failure.
bool FirebirdSetupSucceeded(int exitCode) { return exitCode == 0 || exitCode == 32767; }

}  // namespace kv::installer
