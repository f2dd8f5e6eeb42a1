// The install steps of the copy page that concern files: unpacking the chosen
// package archives through the archive reader's events (with progress in
// install.dat after every file), file attributes, the install log, the
// folders and fonts of the script, and the external installers (MSI packages
// and the COM registration batch). Every file and folder the unpacking
// creates is recorded for the uninstall log. Portable: what needs the
// system comes in through InstallStepsSystem (InstallStepsWin.cpp binds it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DelphiFormat.h"
#include "FileCopy.h"
#include "FileList.h"
#include "InstallActions.h"
#include "InstallModules.h"

// windows.h maps SetFileAttributes to SetFileAttributesW; the step keeps its
// name in every unit (Windows code calls SetFileAttributesW by that name).
#ifdef SetFileAttributes
#undef SetFileAttributes
#endif

namespace kv::installer {

class CopyProgress;
class TBackupFile;

struct TFontRecord {
  std::string FontName;  // as stored
  std::string FontFile;  // expanded

  bool operator==(const TFontRecord&) const = default;
};

// What the steps ask of the machine besides plain files.
struct InstallStepsSystem {
  // ForceFolder: creates the folder with its parents; may raise.
  std::function<bool(const std::string& folder)> ForceFolder;
  std::function<bool(const std::string& faceName)> FontInstalled;
  std::function<void(const std::string& fontFile, const std::string& faceName)> InstallFont;
  // RunAndWait: starts "program parameters", waits, returns the exit code.
  std::function<int(const std::string& program, const std::string& parameters)> RunAndWait;
};

// Windows (InstallStepsWin.cpp): ForceFolder, FontInstalled, InstallFont
// and RunAndWait, which lets `pump` handle window messages while it waits.
InstallStepsSystem SystemInstallSteps(std::function<void()> pump = {});

// ---- unpacking ---------------------------------------------------------------

// The archive reader's four events as the unpacking step handles them: the
// file list decides which entry is written and where, folders and files are
// recorded, the progress bar and install.dat follow every file.
class PackageUnpacker {
 public:
  PackageUnpacker(TBackupFile& backup, const std::vector<TFileRecord>& fileList, InstallActionList& actions,
                  CopyProgress& progress, std::string installDatPath);
  ~PackageUnpacker();
  PackageUnpacker(const PackageUnpacker&) = delete;
  PackageUnpacker& operator=(const PackageUnpacker&) = delete;

  void OnProgress(const std::string& filename, int percent);
  void OnRestoreFile(std::string& filename, bool& doRestore);
  // The progress once a file has taken its target's place (the file was
  // recorded before the reader began to write it).
  void OnFileWritten(const std::string& filename);
  // The reader's error, in the engine's words, naming the file it stopped at.
  void OnError(int code, const std::string& errString);

 private:
  TBackupFile& backup_;
  const std::vector<TFileRecord>& fileList_;
  InstallActionList& actions_;
  CopyProgress& progress_;
  std::string installDatPath_;
  std::string currentFile_;
};

// The first record whose SourceFile equals the entry's stored name, case
// ignored; null when none does.
const TFileRecord* FindFileRecord(const std::vector<TFileRecord>& fileList, const std::string& storedName);
// The list's verdict on an entry: marked for update and not urNever.
bool RestoreWanted(const TFileRecord* record);

struct UnpackSettings {
  InstallKindChoice Kind = InstallKindChoice::Other;
  // The Components page's check list as the user left it (Custom, WebUpdate).
  std::vector<ComponentListItem> CheckList;
  std::string CopyFilesText;  // [Copy Files Page] CopyFiles
  std::string InstallDatPath;
  // The web update's copies of the script: the program-year box's text and
  // whether the install-kind list offers the web update.
  std::string ProgramYear;
  bool WebUpdateKindOffered = false;
};

// The answer of an unattended run to the reader's volume prompt: the volumes
// lie beside the first one, so "OK" once; asked again for the same volume
// (it is not there), "Cancel".
std::function<bool(const std::string& prompt)> UnattendedDiskAnswer();

// The error of an unpacking that stopped without an archive error: a volume
// that never came (an unattended run's second ask, or the user's Cancel at
// the disk prompt). The rest of that archive was never written.
std::string UnpackCancelledText(const std::string& archivePath);

// The progress maximum of the unpacking: 100 per checked check-list item in
// the Custom and WebUpdate kinds, else 100 per component with a size.
std::int64_t UnpackProgressMax(const std::vector<TComponentRecord>& components, const UnpackSettings& settings);

// The archives to unpack, in order, each with the progress base it starts at
// (empty path: the component only moves the base): data1.dat alone without
// components, else one per selected component (and, in the Custom and
// WebUpdate kinds, checked in the check list).
struct UnpackArchive {
  std::string Path;
  std::int64_t Base = 0;
};
std::vector<UnpackArchive> UnpackArchives(const std::string& folder, const std::vector<TComponentRecord>& components,
                                          const UnpackSettings& settings);

// Unpacks the archives (a missing one is skipped; an archive the reader
// cannot read at all raises BackupArchiveError; one whose unpacking was
// cancelled is reported through ShowErrorDialog), then refreshes the web
// update's script copies through `copies` (one that fails is reported the
// same way) and removes the old web-updater shortcuts.
void UpdateFilesAsNeccessary(const std::string& folder, const std::vector<TComponentRecord>& components,
                             const UnpackSettings& settings, TBackupFile& backup,
                             const std::vector<TFileRecord>& fileList, InstallActionList& actions,
                             CopyProgress& progress, files::FileCopySystem& copies);

// ---- attributes, folders, fonts ------------------------------------------------

// Read-only 1, hidden 2, system 4, archive 32, as the record asks.
std::uint32_t RequestedAttributes(const TFileRecord& file);
// Gives every target that asks for attributes exactly those; failures ignored.
void SetFileAttributes(const std::vector<TFileRecord>& fileList, FileProbe& files);

// [Folders] Folder0 .. Folder<Count-1> as stored, blank ones left out.
std::vector<std::string> ReadFolders(const std::string& scriptPath);
// Creates each folder (expanded) that does not exist, recording every folder
// made (Make Dir), so that an uninstall removes those left empty;
// ForceFolder's exception passes on, and a folder it could not make raises
// FolderCreateError naming it.
void CreateAdditionalFolders(const std::vector<std::string>& folderList, const InstallStepsSystem& system,
                             InstallActionList& actions);

// "A mappa nem hozható létre: <folder>", the folder named once in its full
// form: no doubled or closing separator.
std::string FolderNotCreatedText(const std::string& folder);

// The package-archive reader's error as the user reads it: Hungarian for
// each of the reader's error codes (its own text for any other).
std::string ArchiveErrorText(int code, const std::string& readerText);

// [Fonts] Font0 .. Font<Count-1>: the face as stored, the file expanded.
std::vector<TFontRecord> ReadFonts(const std::string& scriptPath);
// Installs every file of each face the system lacks (each face once).
void InstallNewFonts(const std::vector<TFontRecord>& fontList, const InstallStepsSystem& system);

// ---- install log ----------------------------------------------------------------

// Writes [Configuration] InstallLogFile: [General] LastInstalled and
// LastBuild, one section per [Files] entry with a RelPath. Nothing without a
// log name; a log that cannot be written raises FileCreateError.
void CreateInstallLogFile(const std::string& scriptPath, delphi::DateTime today, CopyProgress& progress,
                          const std::string& updateSystemText = {});

// ---- external installers --------------------------------------------------------

inline constexpr const char* kComServersBatch = "register_com_servers.bat";

// Runs every .msi target of the list through msiexec (and deletes it
// afterwards) and the COM registration batch; exit codes are not looked at.
void ExecuteExternalInstallerFiles(const std::vector<TFileRecord>& fileList, const InstallStepsSystem& system,
                                   CopyProgress& progress);

}  // namespace kv::installer
