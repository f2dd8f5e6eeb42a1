// The destination dialog's decisions without a window: its texts and locks
// from the script, the folder shown when a drive is chosen, the drives it
// refuses, the free-space warning and the space figures it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kv::installer {

class TExtIniFile;

struct DestinationDialogTexts {
  std::string Caption = "Select Destination";
  std::string FolderByTypeLabel = "FolderByTypeLabel";
  std::string FoldersLabel = "FoldersLabel";
  std::string DrivesLabel = "DrivesLabel";
  std::string AvailableSpaceLabel = "AvailableSpaceLabel";
  std::string RequiredSpaceLabel = "RequiredSpaceLabel";
  std::string OKButton = "OKButton";
  std::string CancelButton = "CancelButton";
};

struct DestinationDialogOptions {
  DestinationDialogTexts Texts;
  bool StoredFolder = false;      // [Setup Options] StoredFolder: the folder is locked
  bool StoredDrive = false;       // [Setup Options] StoredDrive: the drive is locked
  bool AppendLastFolder = false;  // [Setup Options] StoredLastFolder
  std::string LastFolderName;     // last component of [Configuration] Path
};

// [Destination Dialog] texts (each defaulting to the design text given),
// [Setup Options] locks and [Configuration] Path as stored (not expanded).
DestinationDialogOptions ReadDestinationDialogOptions(const TExtIniFile& script,
                                                      const DestinationDialogTexts& design = {});

// The last component of a path after one final backslash is removed.
std::string LastFolderNameOf(const std::string& path);

// A locked control stays usable when the run was granted free choice.
bool ControlUnlocked(bool stored, bool adminFreedomGranted);

// The path itself when it is an existing folder or shorter than 4
// characters, else the same for its parent (up to its last backslash).
std::string FindExistingParentFolder(const std::string& path,
                                     const std::function<bool(const std::string&)>& folderExists);

// The folder the tree opens when a drive is chosen: the drive's root when
// the tree is locked, else the drive's current folder (the last folder name,
// when appended, is shown in the folder box only, never opened in the tree).
std::string FolderForChosenDrive(char letter, bool folderListEnabled, const std::string& driveCurrentDir);

// The folder box's text for the tree's folder.
std::string FolderEditText(const std::string& treeFolder, bool appendLastFolder, const std::string& lastFolderName);

// Drive types as the system reports them: removable 2, CD-ROM 5.
enum class DriveRefusal { None, CdRom, Removable };
DriveRefusal RefuseDestinationDrive(unsigned driveType);
// The bilingual text shown for a refusal (empty for None).
const char* DriveRefusalText(DriveRefusal refusal);

inline constexpr const char* kDefaultNotEnoughSpaceText =
    "A kijel\xC3\xB6lt c\xC3\xA9lmeghajt\xC3\xB3n nem elegend\xC5\x91 a rendelkez\xC3\xA9sre \xC3\xA1ll\xC3\xB3 szabad "
    "hely. Folytathatja a telep\xC3\xADt\xC3\xA9st, de el\xC5\x91" "fordulhat, hogy telep\xC3\xADt\xC3\xA9s k\xC3\xB6zben "
    "hib\xC3\xA1k l\xC3\xA9pnek fel.";

// Warn (never refuse) when the installation needs more than is free; a
// failed query (free -1) warns too.
bool NotEnoughSpaceWarning(std::int64_t requiredBytes, std::int64_t freeBytes);

// Bytes as kilobytes, "%.0n K" in the engine's fixed number format.
std::string FormatKilobytes(std::int64_t bytes);

}  // namespace kv::installer
