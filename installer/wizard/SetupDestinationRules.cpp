/*
 * Holds the destination dialog's decisions without a window. It reads texts and locks from the
 * script, names the last folder, walks up to an existing folder, picks the tree's folder and the
 * folder line's text, refuses drive types, and formats space figures. Apart from the script read
 * and the folder test passed in, each function depends only on its arguments.
 */
#include "SetupDestinationRules.h"

#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "w32Utils.h"

namespace kv::installer {

DestinationDialogOptions ReadDestinationDialogOptions(const TExtIniFile& script,
                                                      const DestinationDialogTexts& design) {
  DestinationDialogOptions options;
  const char* section = "Destination Dialog";
  DestinationDialogTexts& t = options.Texts;
  t.Caption = script.ReadString(section, "Title", design.Caption);
  t.FolderByTypeLabel = script.ReadString(section, "SelectedFolder", design.FolderByTypeLabel);
  t.FoldersLabel = script.ReadString(section, "Folders", design.FoldersLabel);
  t.DrivesLabel = script.ReadString(section, "Drives", design.DrivesLabel);
  t.AvailableSpaceLabel = script.ReadString(section, "AvailableSpace", design.AvailableSpaceLabel);
  t.RequiredSpaceLabel = script.ReadString(section, "RequiredSpace", design.RequiredSpaceLabel);
  t.OKButton = script.ReadString(section, "OKButton", design.OKButton);
  t.CancelButton = script.ReadString(section, "CancelButton", design.CancelButton);
  options.StoredFolder = script.ReadBool("Setup Options", "StoredFolder", false);
  options.StoredDrive = script.ReadBool("Setup Options", "StoredDrive", false);
  options.AppendLastFolder = script.ReadBool("Setup Options", "StoredLastFolder", false);
  options.LastFolderName = LastFolderNameOf(script.ReadString("Configuration", "Path", ""));
  return options;
}

std::string LastFolderNameOf(const std::string& path) {
  const std::string trimmed = ExcludeTrailingChar(path, '\\');
  // A colon ends a component just as a backslash does. C:App gives App, and a bare name is
  // returned whole.
  const size_t slash = trimmed.find_last_of("\\:");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool ControlUnlocked(bool stored, bool adminFreedomGranted) { return !stored || adminFreedomGranted; }

std::string FindExistingParentFolder(const std::string& path,
                                     const std::function<bool(const std::string&)>& folderExists) {
  std::string current = path;
  // Paths shorter than 4 characters are returned unchecked, which ends the walk at a drive. For
  // C:\A\B where nothing exists, C:\A\B and C:\A fail and C: is returned.
  while (current.size() >= 4 && !folderExists(current)) {
    const size_t slash = current.rfind('\\');
    // A path of 4 or more characters with no backslash becomes empty, which also ends the walk.
    current = slash == std::string::npos ? std::string() : current.substr(0, slash);
  }
  return current;
}

std::string FolderForChosenDrive(char letter, bool folderListEnabled, const std::string& driveCurrentDir) {
  if (!folderListEnabled) return std::string(1, letter) + ":\\";
  return driveCurrentDir;
}

std::string FolderEditText(const std::string& treeFolder, bool appendLastFolder, const std::string& lastFolderName) {
  if (!appendLastFolder) return treeFolder;
  return IncludeTrailingChar(treeFolder, '\\') + lastFolderName;
}

DriveRefusal RefuseDestinationDrive(unsigned driveType) {
  // 5 and 2 are the Windows drive types for CD-ROM and removable drives. Every other type, unknown
  // ones included, passes.
  if (driveType == 5) return DriveRefusal::CdRom;
  if (driveType == 2) return DriveRefusal::Removable;
  return DriveRefusal::None;
}

const char* DriveRefusalText(DriveRefusal refusal) {
  switch (refusal) {
    case DriveRefusal::CdRom:
      return "Cannot install to CD-ROM / Nem telep\xC3\xADthet CD lemezre";
    case DriveRefusal::Removable:
      return "Cannot install to Removable media / Nem telep\xC3\xADthet elt\xC3\xA1vol\xC3\xADthat\xC3\xB3 lemezre";
    case DriveRefusal::None:
      break;
  }
  return "";
}

// Equal sizes do not warn; only a requirement strictly greater than the free space does.
bool NotEnoughSpaceWarning(std::int64_t requiredBytes, std::int64_t freeBytes) { return requiredBytes > freeBytes; }

std::string FormatKilobytes(std::int64_t bytes) {
  // Divided as a double and shown with no decimals. For example, 2 097 152 bytes give 2048 K, with
  // thousands grouped by the Hungarian format settings.
  return delphi::Format("%.0n K", {static_cast<double>(bytes) / 1024.0}, delphi::HungarianFormatSettings());
}

}  // namespace kv::installer
