/*
 * Builds the install plan's file list from the setup script. For each selected module it reads the
 * numbered File entries and compares each target with the disk (existence, time stamp, version)
 * under the entry's update rule. Targets that need replacing are opened exclusively, and each
 * attempt is first logged to the lock log. A target that cannot be opened loses its update flag
 * and is recorded as locked in lower case, which makes BuildFileList return false; if the error
 * log is requested, those paths are also written to it.
 */
#include "FileList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileBytes.h"
#include "FilePath.h"
#include "InstallModules.h"
#include "InstallerScripts.h"
#include "SystemErrors.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

constexpr const char* kFilesSection = "Files";
constexpr const char* kInstallExeName = "install.exe";
// The database client library a running development environment keeps loaded.
constexpr const char* kDatabaseClientName = "gds32.dll";

std::filesystem::path PathOf(const std::string& utf8) { return PathFromUtf8(utf8); }
using text::IsBlank;

// Code page 1250's capital letters outside ASCII and their small forms.
unsigned char Cp1250Lower(unsigned char b) {
  switch (b) {
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F: return static_cast<unsigned char>(b + 0x10);
    case 0xA3: return 0xB3;
    case 0xA5: return 0xB9;
    case 0xAA: return 0xBA;
    case 0xAF: return 0xBF;
    case 0xBC: return 0xBE;
    default: break;
  }
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 0x20);
  return b;
}

// Every line gets CR LF, the last one too: {"a","b"} becomes "a\r\nb\r\n", and the result is
// converted as a whole.
std::string Cp1250Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text.append(line).append("\r\n");
  return text::Utf8ToCp1250(text);
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

bool FileProbe::FileExists(const std::string& path) const { return LocalFileExists(path); }

std::uint8_t UpdateRuleFromScript(int value) {
  // Any value outside urAlways..urNever becomes urOnlyWhenMissing.
  return value >= urAlways && value <= urNever ? static_cast<std::uint8_t>(value)
                                               : static_cast<std::uint8_t>(urOnlyWhenMissing);
}

bool DiskVersionLower(std::string_view diskVersion, std::string_view packVersion) {
  return CompareDottedVersions(diskVersion, packVersion) < 0;
}

std::uint8_t DecideUpdate(std::uint8_t rule, std::int32_t packTime, std::string_view packVersion, bool exists,
                          std::int32_t diskTime, std::string_view diskVersion) {
  // A missing file starts as ffNeedsUpdate without ffExists; an existing one starts as ffExists
  // only. Rules other than urAlways and urWhenOlder add nothing. Example with urWhenOlder: pack
  // time 100, disk time 200, disk "1.2", pack "1.3". The time does not trigger, but the lower disk
  // version does, so the file is flagged.
  std::uint8_t flags = exists ? ffExists : ffNeedsUpdate;
  if (rule == urAlways) flags |= ffNeedsUpdate;
  if (rule == urWhenOlder) {
    // DOS date-times order as unsigned numbers: from 2044 on the year sets
    // the top bit, and such a stamp is still later, not earlier.
    if (static_cast<std::uint32_t>(packTime) > static_cast<std::uint32_t>(diskTime) ||
        DiskVersionLower(diskVersion, packVersion))
      flags |= ffNeedsUpdate;
  }
  return flags;
}

std::string LowerCasePath(std::string_view path) {
  // Works in UTF-16 so each character that has a CP1250 byte is lowered by Cp1250Lower; other
  // characters stay as they are. "C:\Dir" becomes "c:\dir".
  std::u16string wide = text::Utf8ToUtf16(path);
  for (char16_t& c : wide) {
    const int b = text::Cp1250ByteOf(c);
    if (b >= 0) c = static_cast<char16_t>(text::Cp1250CharOf(Cp1250Lower(static_cast<unsigned char>(b))));
  }
  return text::Utf16ToUtf8(wide);
}

std::string DefaultLogErrorPath(const std::string& destination, const std::string& programYear, double now) {
  return destination + "\\errorLog_kelvora" + programYear + "-setup_" +
         delphi::FormatDateTime("yyyymmdd_hhnnss", now, delphi::HungarianFormatSettings()) + ".txt";
}

std::vector<std::string> DebugInfoLines(const TFileRecord& file, std::int32_t diskTime,
                                        const std::string& diskVersion) {
  // Eight lines per file, the last one empty as a separator; the flags are shown as they are after
  // the lock test.
  return {
      "File: " + file.TargetFile,
      "TimeOnDisk: " + std::to_string(diskTime),
      "TimeInPack: " + std::to_string(file.FileTime),
      "VersionOnDisk: " + diskVersion,
      "VersionInPack: " + file.ModuleVersion,
      std::string("Locked: ") + TrueFalse(file.Has(ffLocked)),
      std::string("Update: ") + TrueFalse(file.Has(ffNeedsUpdate)),
      "",
  };
}

void AppendLineToFile(const std::string& path, const std::string& line) {
  std::string bytes;
  {
    // A last line without its line end is completed, as a reader that loads
    // the lines and saves them back would do.
    std::ifstream in(PathOf(path), std::ios::binary | std::ios::ate);
    // A missing or empty file gets no leading line end.
    if (in && in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      const int last = in.get();
      if (last != '\n' && last != '\r') bytes = "\r\n";
    }
  }
  bytes += text::Utf8ToCp1250(line) + "\r\n";
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::app);
  if (!out) throw FileCreateError(sys::FileFailureText(sys::FileOperation::Create, path, sys::LastError()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  // The error code is taken right after the flush, before close, so a failed write reports its own
  // code and falls back to the current one only when that code is 0.
  const unsigned long code = out ? 0 : sys::LastError();
  out.close();
  if (!out) throw FileCreateError(sys::FileFailureText(sys::FileOperation::Write, path, code != 0 ? code : sys::LastError()));
}

bool InstallPlan::BuildFileList(const PlanSettings& settings, FileListRun& run, FileProbe& files) {
  if (IsBlank(run.LogErrorPath)) {
    // settings.Now lets a caller fix the time; without it the local clock is used.
    run.LogErrorPath = DefaultLogErrorPath(settings.Destination, settings.ProgramYear,
                                           settings.Now ? settings.Now() : delphi::NowLocal());
  }

  bool result = true;
  // The list is rebuilt on each call, but InstallExeTarget is only overwritten when an install.exe
  // entry is seen.
  FileList.clear();
  TExtIniFile script(settings.SetupInfPath);
  const std::string lockLog = settings.ProgramDir + kLockLogFileName;

  for (const auto& module : ModuleList) {
    if (!module.Selected) continue;
    const std::string section = ModuleSection(module, kFilesSection);
    for (const int i : script.NumberedEntries(section, "File", 1)) {
      auto key = [&](const char* name) { return NumberedKey("File", i, name); };

      TFileRecord f;
      f.Index = i;
      f.CompID = script.ReadInteger(section, key("CompID"), 0);
      f.SourceFile = script.ReadString(section, key("SourceFile"), "");
      // TargetFile is expanded with repeated backslashes collapsed; TargetFileRaw keeps the
      // script's text unexpanded.
      f.TargetFile = CollapseRepeatedChar(ReadExpandedString(script, section, key("TargetFile"), ""), '\\');
      f.TargetFileRaw = script.ReadString(section, key("TargetFile"), "");
      const std::string fileName = text::AsciiLower(FileNameOf(f.TargetFile));
      if (fileName == kInstallExeName) InstallExeTarget = f.TargetFile;

      f.FileSize = script.ReadInt64(section, key("FileSize"), 0);
      f.FileTime = script.ReadInteger(section, key("FileTime"), 0);
      f.UpdateRule = UpdateRuleFromScript(script.ReadInteger(section, key("FileUpdateRule"), 0));
      f.ModuleVersion = script.ReadString(section, key("ModuleVersion"), "");
      f.ProductVersion = script.ReadString(section, key("ProductVersion"), "");

      const bool exists = files.FileExists(f.TargetFile);
      const std::string diskVersion = exists ? files.FileVersionText(f.TargetFile) : std::string();
      const std::int32_t diskTime = exists ? files.FileTimeStamp(f.TargetFile) : 0;
      f.Flags = DecideUpdate(f.UpdateRule, f.FileTime, f.ModuleVersion, exists, diskTime, diskVersion);

      // Only existing files that would be replaced are tested for a lock.
      if (exists && f.Has(ffNeedsUpdate)) {
        // A read-only file would fail the exclusive open without being held
        // by anyone; what it had is given back when it is not written.
        const std::optional<std::uint32_t> attributes = files.ClearAttributes(f.TargetFile);
        // If the lock log cannot be written, the attributes are restored and the error aborts the
        // whole build.
        try {
          AppendLineToFile(lockLog, "Locking file: " + f.TargetFile);
        } catch (...) {
          if (attributes) files.SetAttributes(f.TargetFile, *attributes);
          throw;
        }
        bool opened = false;
        try {
          // An exception from the open is treated like a refused open.
          opened = files.OpenExclusively(f.TargetFile);
        } catch (...) {
          opened = false;  // any failure of the open counts as a lock
        }
        if (!opened) {
          f.Flags &= static_cast<std::uint8_t>(~ffNeedsUpdate);
          // The database client held by an open development environment is skipped without
          // counting as locked, so it does not make the result false.
          if (!(fileName == kDatabaseClientName && files.DevelopmentEnvironmentOpen())) {
            f.Flags |= ffLocked;
            run.LockedFiles.push_back(LowerCasePath(f.TargetFile));
            result = false;
          }
          // After a successful open the attributes stay cleared, because the file will be written.
          if (attributes) files.SetAttributes(f.TargetFile, *attributes);
        }
      }

      f.ExeKind = text::AsciiUpper(ExtensionOf(f.TargetFile)) == ".EXE" ? kExeKindExe : 0;
      if (text::AsciiUpper(FileNameOf(f.TargetFile)) == kComBatchFileName) f.Flags |= ffComBatch;
      f.ReadOnly = script.ReadInteger(section, key("ReadOnly"), 0) == 1;
      f.Hidden = script.ReadInteger(section, key("Hidden"), 0) == 1;
      f.System = script.ReadInteger(section, key("System"), 0) == 1;
      f.Archive = script.ReadInteger(section, key("Archive"), 0) == 1;

      if (run.DebugInfoList) {
        for (auto& line : DebugInfoLines(f, diskTime, diskVersion)) run.DebugInfoList->push_back(std::move(line));
      }
      FileList.push_back(std::move(f));
      // Called once per file entry, after it is added to the list.
      if (settings.EntryDone) settings.EntryDone();
    }
  }

  // The error log is written only when it was requested and at least one file was locked; it
  // replaces any earlier content.
  if (settings.LogErrorRequested && !run.LockedFiles.empty()) {
    WriteFileBytes(run.LogErrorPath, Cp1250Lines(run.LockedFiles));
  }
  return result;
}

}  // namespace kv::installer
