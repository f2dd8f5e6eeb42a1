/*
 * Holds the bodies of the install steps that unpack packages and finish the installation: file
 * attributes, extra folders, fonts, the install log and external installers. PackageUnpacker hooks
 * the archive reader's callbacks to decide for each file whether to restore it. It also records
 * what will be written before it is written, drives the progress display and paces install.dat
 * progress writes. Its destructor unhooks the callbacks, so it lives only around the restores.
 * UpdateFilesAsNeccessary picks the archives and their progress bases, restores each one, then
 * refreshes the web updater's script and removes old updater shortcuts.
 */
#include "InstallSteps.h"

#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>
#include <system_error>

#include "CopyProgress.h"
#include "ExtIniFiles.h"
#include "FileCopy.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "SystemErrors.h"
#include "TextEncoding.h"
#include "UninstallLog.h"
#include "backup.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

namespace fs = std::filesystem;

// The folder part of a path, without its final separator.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  // With no backslash the result is empty: "a.txt" gives "", and "C:\x\a.txt" gives "C:\x".
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void RemoveIfPresent(const std::string& path) {
  std::error_code ec;
  // Only regular files are removed. Errors stay in ec and are ignored, so a missing or locked file
  // is simply left.
  if (fs::is_regular_file(ToFsPath(path), ec)) fs::remove(ToFsPath(path), ec);
}

bool CustomOrWebUpdate(InstallKindChoice kind) {
  return kind == InstallKindChoice::Custom || kind == InstallKindChoice::WebUpdate;
}

std::string Numbered(const char* prefix, int n, const char* key) {
  // For example, Numbered("File", 3, "MD5HashInfo") gives "File3.MD5HashInfo".
  return prefix + std::to_string(n) + "." + key;
}

}  // namespace

// ---- unpacking ---------------------------------------------------------------

bool RestoreWanted(const TFileRecord* record) {
  // A file not found in the list (null) is never restored.
  return record && record->Has(ffNeedsUpdate) && record->UpdateRule != urNever;
}

PackageUnpacker::PackageUnpacker(TBackupFile& backup, const std::vector<TFileRecord>& fileList,
                                 InstallActionList& actions, CopyProgress& progress, std::string installDatPath,
                                 std::chrono::milliseconds statusPeriod, PaceGate::Clock clock)
    : backup_(backup),
      index_(fileList),
      actions_(actions),
      progress_(progress),
      installDatPath_(std::move(installDatPath)),
      statusPace_(statusPeriod, std::move(clock)) {
  // These callbacks capture this, so they must not fire after the unpacker is destroyed; the
  // destructor clears them.
  backup_.OnProgress = [this](TBackupFile&, const std::string& name, TPercentage percent, bool&) {
    OnProgress(name, percent);
  };
  backup_.OnRestoreFile = [this](TBackupFile&, std::string& name, int32_t, bool& doRestore) {
    OnRestoreFile(name, doRestore);
  };
  backup_.OnFileWritten = [this](TBackupFile&, const std::string& name) { OnFileWritten(name); };
  backup_.OnError = [this](TBackupFile&, int code, const std::string& text) { OnError(code, text); };
  backup_.ProcessMessages = [this] { progress_.ProcessMessages(); };
}

// Clears every hook set in the constructor, so the shared reader keeps no pointer to a destroyed
// unpacker.
PackageUnpacker::~PackageUnpacker() {
  backup_.OnProgress = nullptr;
  backup_.OnRestoreFile = nullptr;
  backup_.OnFileWritten = nullptr;
  backup_.OnError = nullptr;
  backup_.ProcessMessages = nullptr;
}

void PackageUnpacker::OnProgress(const std::string& filename, int percent) {
  // percent runs 0..100 within one archive and is added to that archive's base. For example, base
  // 200 and 35 percent give position 235.
  progress_.SetPosition(progress_.Base() + percent);
  progress_.ShowPercent(std::to_string(progress_.Position()) + "%");
  progress_.ShowFile(filename);
  progress_.ProcessMessages();
}

void PackageUnpacker::OnRestoreFile(std::string& filename, bool& doRestore) {
  const TFileRecord* record = index_.Find(filename);
  // doRestore is an out-parameter that the reader reads back after the callback.
  doRestore = RestoreWanted(record);
  if (!doRestore) {
    // Kept where it was found: this installation uses it from now on.
    if (record) {
      const std::string target = ExpandVariables(record->TargetFile);
      // Only a target that already exists is recorded as used, since the reader writes nothing for
      // it.
      if (LocalFileExists(target)) actions_.push_back({InstallActionKind::UsedFile, target});
    }
    return;
  }
  // The reader's name is rewritten in place to the expanded target, so the reader writes there.
  filename = ExpandVariables(record->TargetFile);
  currentFile_ = filename;
  // Recorded before the reader writes anything: the folders it makes for the
  // first file written into them, the file beside the target it writes
  // first, and the target it then puts in place.
  const std::string folder = FolderOf(filename);
  // insert().second is true only the first time a folder is seen, so each folder's missing parents
  // are recorded once per unpacker.
  if (!folder.empty() && knownFolders_.insert(folder).second) {
    RecordFoldersToMake(MissingFolders(folder, LocalFolderExists), actions_);
  }
  // Over a file that stands there the reader writes beside it first; where
  // nothing stands it writes the target itself.
  const bool stands = LocalFileExists(filename);
  backup_.TargetStands(filename, stands);
  // The temporary's name is recorded before the target's, so a killed run still leaves a record of
  // it.
  if (stands) actions_.push_back({InstallActionKind::CopyFile, BackupTemporaryName(filename)});
  actions_.push_back({InstallActionKind::CopyFile, filename});
}

void PackageUnpacker::OnFileWritten(const std::string&) {
  // The figures are captured at each written file, so a later FlushStatus writes those of the last
  // file rather than of the moment it is called.
  pendingMax_ = progress_.Max();
  pendingPosition_ = progress_.Position();
  statusPending_ = true;
  // The pace gate limits writes. A skipped write stays pending until the next due file or
  // FlushStatus.
  if (statusPace_.Due()) WriteStatus();
}

void PackageUnpacker::FlushStatus() {
  if (statusPending_) WriteStatus();
}

void PackageUnpacker::WriteStatus() {
  statusPending_ = false;
  WriteProgressStatus(installDatPath_, pendingMax_, pendingPosition_);
}

void PackageUnpacker::OnError(int code, const std::string& errString) {
  // The dialog names the file last chosen for restore; currentFile_ is empty before the first
  // restored file.
  progress_.ShowErrorDialog(ArchiveErrorText(code, errString) + "\r\n\nF\xC3\xA1jl: " + currentFile_);
}

std::string ArchiveErrorText(int code, const std::string& readerText) {
  switch (code) {
    case kBackupErrCannotReadFile: return "A f\xC3\xA1jl nem olvashat\xC3\xB3";
    case kBackupErrOverwriteFailed: return "A f\xC3\xA1jl fel\xC3\xBCl\xC3\xADr\xC3\xA1sa sikertelen";
    case kBackupErrCannotReadArchive: return "A csomag nem olvashat\xC3\xB3";
    case kBackupErrCannotWriteArchive: return "A csomag nem \xC3\xADrhat\xC3\xB3";
    case kBackupErrInvalidArchive: return "A f\xC3\xA1jl nem a telep\xC3\xADt\xC5\x91 csomagja";
    case kBackupErrCompression: return "A csomag adatai s\xC3\xA9r\xC3\xBCltek (kibont\xC3\xA1si hiba)";
    case kBackupErrTempFile: return "Az \xC3\xA1tmeneti f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre";
    // Unknown codes keep the reader's own text.
    default: return readerText;
  }
}

std::string FolderNotCreatedText(const std::string& folder) {
  std::string named = CanonicalRecordPath(folder);
  // A drive's root keeps its separator ("C:\\"); a path without a drive or
  // share, which stays as written, loses only its closing one.
  if (!(named.size() == 3 && named[1] == ':')) named = ExcludeTrailingChar(named, '\\');
  return sys::FolderFailureText(named, 0);
}

std::int64_t UnpackProgressMax(const std::vector<TComponentRecord>& components, const UnpackSettings& settings) {
  std::int64_t count = 0;
  if (CustomOrWebUpdate(settings.Kind)) {
    // Custom and web-update runs count checked list items, and other runs count components with a
    // non-zero size. Each counts 100, so three give 300.
    for (const auto& item : settings.CheckList) count += item.Checked ? 1 : 0;
  } else {
    for (const auto& component : components) count += component.Size != 0 ? 1 : 0;
  }
  return 100 * count;
}

std::vector<UnpackArchive> UnpackArchives(const std::string& folder, const std::vector<TComponentRecord>& components,
                                          const UnpackSettings& settings) {
  const std::string base = IncludeTrailingChar(folder, '\\');
  // With no components, only data1.dat is unpacked, at base 0.
  if (components.empty()) return {{base + "data1.dat", 0}};
  std::vector<UnpackArchive> archives;
  std::int64_t progressBase = 0;
  // Each caption lower-cased once; the first item of a caption decides.
  std::unordered_map<std::string, const ComponentListItem*> items;
  if (CustomOrWebUpdate(settings.Kind)) {
    for (const auto& candidate : settings.CheckList) items.emplace(LowerCasePath(candidate.Caption), &candidate);
  }
  for (const auto& component : components) {
    // Unselected components take no slot and no progress base.
    if (!component.Selected) continue;
    bool unpack = true;
    if (CustomOrWebUpdate(settings.Kind)) {
      const auto item = items.find(LowerCasePath(component.Name));
      // A component whose name matches no caption is not unpacked.
      unpack = item != items.end() && item->second->Checked;
    }
    // An unpacked-not component still gets an entry with an empty path and moves the base on by
    // 100. For example, A unchecked then B give bases 0 and 100, and only B is restored.
    archives.push_back({unpack ? base + component.PackName + ".dat" : std::string(), progressBase});
    progressBase += 100;
  }
  return archives;
}

std::function<bool(const std::string& prompt)> UnattendedDiskAnswer() {
  auto last = std::make_shared<std::string>();
  return [last](const std::string& prompt) {
    // Answers true for a new prompt and false when the same prompt comes twice in a row. The last
    // prompt is shared by every copy of the returned function.
    const bool again = *last == prompt;
    *last = prompt;
    return !again;
  };
}

std::string UnpackCancelledText(const std::string& archivePath) {
  return "A csomag kicsomagol\xC3\xA1sa f\xC3\xA9lbeszakadt (hi\xC3\xA1nyz\xC3\xB3 k\xC3\xB6tet): " + archivePath;
}

void UpdateFilesAsNeccessary(const std::string& folder, const std::vector<TComponentRecord>& components,
                             const UnpackSettings& settings, TBackupFile& backup,
                             const std::vector<TFileRecord>& fileList, InstallActionList& actions,
                             CopyProgress& progress, files::FileCopySystem& copies) {
  progress.ShowStatus(settings.CopyFilesText);
  progress.ProcessMessages();
  // The maximum is set before the archives apply their bases.
  progress.Reset(UnpackProgressMax(components, settings));
  {
    // Scoped so that the unpacker's destructor unhooks the reader before the web-update copies
    // below run.
    PackageUnpacker unpacker(backup, fileList, actions, progress, settings.InstallDatPath, settings.StatusPeriod);
    for (const auto& archive : UnpackArchives(folder, components, settings)) {
      // The base is set even for a skipped archive, so the positions stay as computed.
      progress.SetBase(archive.Base);
      // A missing archive is skipped: Restore answers false, nothing else.
      if (archive.Path.empty()) continue;
      const bool restored = backup.Restore(archive.Path, "");
      // Writes any progress figure still held back by the pace gate once each archive ends.
      unpacker.FlushStatus();
      // A false Restore with no reader error while the archive exists is reported as an
      // interrupted unpacking; a missing archive gives no dialog.
      if (!restored && backup.ErrorCode() == 0 && LocalFileExists(archive.Path)) {
        progress.ShowErrorDialog(UnpackCancelledText(archive.Path));
      }
    }
  }

  const std::string destination = ExpandVariables("$DefaultDestination$");
  // For example, destination "C:\K" and year "Y" give "C:\K\Y\webupdate\".
  const std::string webUpdate = destination + "\\" + settings.ProgramYear + "\\webupdate\\";
  // This runs only when a web updater is already installed and the web-update kind is offered.
  if (LocalFileExists(webUpdate + "setup.exe") && settings.WebUpdateKindOffered) {
    const std::string source = IncludeTrailingChar(folder, '\\');
    // A script that did not arrive whole leaves the web updater its old one,
    // and the run fails as an unpacking that could not write a file does.
    bool temporaryRecorded = false;
    // Both sources go to the same target setup.inf, so when both exist, download.inf, copied
    // second, is the one that stays.
    for (const char* name : {"setup.inf", "download.inf"}) {
      if (!LocalFileExists(source + name)) continue;
      // The copy is written beside the script first; a kill can leave it.
      if (!temporaryRecorded)
        actions.push_back({InstallActionKind::CopyFile, files::TemporaryNameFor(webUpdate + "setup.inf")});
      temporaryRecorded = true;
      if (const auto failure = files::CopyFileChecked(source + name, webUpdate + "setup.inf", copies))
        progress.ShowErrorDialog(failure->Message);
    }
  }

  // Old updater shortcuts are removed from both the all-users desktop and the current user's
  // desktop.
  for (const char* desktop : {"$AllUserDesktop$", "$UserDesktop$"}) {
    const std::string folderPath = IncludeTrailingChar(ExpandVariables(desktop), '\\');
    for (const char* link : {"Kelvora 2006 Internet Frissítő.lnk", "Kelvora 2007 Internet Frissítő.lnk"})
      RemoveIfPresent(folderPath + link);
  }
}

// ---- attributes, folders, fonts ------------------------------------------------

std::uint32_t RequestedAttributes(const TFileRecord& file) {
  // The bits are the Windows file attribute values: read-only 1, hidden 2, system 4, archive 32.
  // For example, read-only plus archive gives 33.
  return (file.ReadOnly ? 1u : 0u) | (file.Hidden ? 2u : 0u) | (file.System ? 4u : 0u) | (file.Archive ? 32u : 0u);
}

void SetFileAttributes(const std::vector<TFileRecord>& fileList, FileProbe& files) {
  for (const auto& file : fileList) {
    const std::uint32_t attributes = RequestedAttributes(file);
    // A file asking for no attribute is left as it is, not cleared.
    if (attributes != 0) files.SetAttributes(ExpandVariables(file.TargetFile), attributes);
  }
}

std::vector<std::string> ReadFolders(const std::string& scriptPath) {
  TExtIniFile script(scriptPath);
  std::vector<std::string> folders;
  for (const int n : script.NumberedEntries("Folders", "Folder", 0)) {
    std::string folder = script.ReadString("Folders", "Folder" + std::to_string(n), "");
    if (!text::IsBlank(folder)) folders.push_back(std::move(folder));
  }
  return folders;
}

void CreateAdditionalFolders(const std::vector<std::string>& folderList, const InstallStepsSystem& system,
                             InstallActionList& actions) {
  for (const auto& entry : folderList) {
    const std::string folder = ExpandVariables(entry);
    // Existing folders are skipped and not recorded, so removing the installation leaves them in
    // place.
    if (LocalFolderExists(folder)) continue;
    // Recorded before they are made; a folder the script asks for that
    // cannot be made fails the step.
    RecordFoldersToMake(MissingFolders(folder, LocalFolderExists), actions);
    // The throw ends the loop, so folders later in the list are neither recorded nor made.
    if (!system.ForceFolder(folder)) throw FolderCreateError(FolderNotCreatedText(folder));
  }
}

std::vector<TFontRecord> ReadFonts(const std::string& scriptPath) {
  TExtIniFile script(scriptPath);
  std::vector<TFontRecord> fonts;
  for (const int n : script.NumberedEntries("Fonts", "Font", 0)) {
    fonts.push_back({script.ReadString("Fonts", Numbered("Font", n, "FontName"), ""),
                     ReadExpandedString(script, "Fonts", Numbered("Font", n, "FontFile"), "")});
  }
  return fonts;
}

void InstallNewFonts(const std::vector<TFontRecord>& fontList, const InstallStepsSystem& system) {
  // Whole face names: a face that is part of another's name ("Sans" in
  // "Open Sans") is a face of its own.
  std::set<std::string> done;
  for (const auto& font : fontList) {
    const std::string& face = font.FontName;
    // Each face is handled once, and it is skipped entirely when the system already has it.
    if (done.count(face) || system.FontInstalled(face)) continue;
    for (const auto& file : fontList) {
      // Every existing file listed under the face is installed, for example a regular and a bold
      // file that share one face name. Missing files are passed over.
      if (file.FontName == face && LocalFileExists(file.FontFile)) system.InstallFont(file.FontFile, face);
    }
    done.insert(face);
  }
}

// ---- install log ----------------------------------------------------------------

void CreateInstallLogFile(const std::string& scriptPath, delphi::DateTime today, CopyProgress& progress,
                          const std::string& updateSystemText) {
  progress.ShowStatus(updateSystemText);
  progress.SetBase(0);
  progress.SetPosition(0);
  progress.ProcessMessages();

  TExtIniFile script(scriptPath);
  const std::string name = ReadExpandedString(script, "Configuration", "InstallLogFile", "");
  // With no log named in the script, the step ends after resetting the status and the progress.
  if (name.empty()) return;

  const auto& hu = delphi::HungarianFormatSettings();
  TExtIniFile log(name);
  log.WriteString("General", "LastInstalled", delphi::FormatDateTime("yyyy.mm.dd", today, hu));
  log.WriteString("General", "LastBuild", delphi::DateTimeToStr(script.ReadDateTime("Configuration", "BuildDate", 0), hu));

  // Numbering starts at 1 here, unlike the folders and fonts.
  const std::vector<int> entries = script.NumberedEntries("Files", "File", 1);
  // One progress unit per entry, stepped even for entries that have no path.
  progress.Reset(static_cast<std::int64_t>(entries.size()));
  for (const int i : entries) {
    const std::string section = LowerCasePath(script.ReadString("Files", Numbered("File", i, "RelPath"), ""));
    // Entries without RelPath write nothing. The lower-cased path is the section name, so paths
    // that differ only in case share one section.
    if (!section.empty()) {
      log.WriteString(section, "MD5", script.ReadString("Files", Numbered("File", i, "MD5HashInfo"), ""));
      const int fileTime = script.ReadInteger("Files", Numbered("File", i, "FileTime"), 0);
      delphi::DateTime stamp = 0;
      // A zero or invalid DOS stamp writes neither time key.
      if (fileTime != 0 && delphi::TryDosDateTimeToDateTime(static_cast<std::uint32_t>(fileTime), stamp)) {
        log.WriteString(section, "LastModified", delphi::FormatDateTime("yyyy.mm.dd", stamp, hu));
        log.WriteString(section, "ModifiedHourMinute", delphi::FormatDateTime("hh:nn:ss", stamp, hu));
      }
      const int rule = script.ReadInteger("Files", Numbered("File", i, "FileUpdateRule"), 0);
      // Only the only-when-missing rule writes "0"; any other rule value writes "1".
      log.WriteString(section, "Overwrite", rule == urOnlyWhenMissing ? "0" : "1");
    }
    progress.Step();
    progress.ProcessMessages();
  }
  log.UpdateFile();
}

// ---- external installers --------------------------------------------------------

void ExecuteExternalInstallerFiles(const std::vector<TFileRecord>& fileList, const InstallStepsSystem& system,
                                   CopyProgress& progress) {
  for (const auto& file : fileList) {
    const std::string& target = file.TargetFile;
    // The extension test ignores case, so "X.MSI" is also run.
    if (text::AsciiLower(ExtensionOf(target)) == ".msi") {
      // /i installs the package and /qn runs it with no user interface.
      const std::string parameters = "/i \"" + target + "\" /qn";
      progress.ShowFile("Végrehajtás: msiexec.exe " + parameters);
      progress.ProcessMessages();
      system.RunAndWait("msiexec.exe", parameters);
      // The package file is deleted after msiexec returns; RunAndWait's answer is not checked.
      RemoveIfPresent(target);
    }
    // The batch test compares the lower-cased file name with kComServersBatch, independently of
    // the .msi test above.
    if (LowerCasePath(FileNameOf(target)) == kComServersBatch) {
      progress.ShowFile("COM kiszolgálók regisztrálása...");
      progress.ProcessMessages();
      // Quoted, so a folder with a blank in its name cannot start another
      // program that happens to carry the name's first part.
      system.RunAndWait("\"" + target + "\"", "");
    }
  }
}

}  // namespace kv::installer
