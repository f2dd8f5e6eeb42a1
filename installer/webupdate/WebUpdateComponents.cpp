/*
 * Decides whether a script component needs updating by testing each of its files against the
 * installed copy. ComponentFiles groups the [Files] section's numbered entries by their CompID in
 * a single pass, so checks for many components share one index. ComponentNeedsUpdate applies each
 * file's update rule and probes existence, digest, DOS time stamp and versions through
 * ComponentFileProbe. It also builds a description for changed .exe and .dll files and sets a
 * Force flag from product versions. ComponentUpdateChecksWith binds a probe and a script into a
 * check keyed by component number.
 */
#include "WebUpdateComponents.h"

#include <memory>

#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileList.h"
#include "FileMd5.h"
#include "FileNameRules.h"
#include "InstallerScripts.h"
#include "TextEncoding.h"
#include "WebUpdateRules.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

std::string DosTimeText(std::int32_t dos) {
  delphi::DateTime value{};
  // A value that is no valid DOS date and time shows as "N/A".
  if (!delphi::TryDosDateTimeToDateTime(static_cast<std::uint32_t>(dos), value)) return "N/A";
  return delphi::DateTimeToStr(value, delphi::HungarianFormatSettings());
}

}  // namespace

ComponentFiles::ComponentFiles(const TExtIniFile& script) {
  // An entry without a CompID is filed under component 0.
  for (const int i : script.NumberedEntries("Files", "File", 1))
    files_[script.ReadInteger("Files", "File" + std::to_string(i) + ".CompID", 0)].push_back(i);
}

const std::vector<int>& ComponentFiles::Of(int number) const {
  // An unknown component number gets a static empty list, so the returned reference stays valid.
  static const std::vector<int> kNone;
  const auto it = files_.find(number);
  return it == files_.end() ? kNone : it->second;
}

ComponentUpdateAnswer ComponentNeedsUpdate(const std::string& scriptPath, int number, const ComponentFileProbe& probe) {
  const TExtIniFile script(scriptPath);
  return ComponentNeedsUpdate(script, ComponentFiles(script), number, probe);
}

ComponentUpdateChecks ComponentUpdateChecksWith(const ComponentFileProbe& probe) {
  // The returned closures hold references to the probe and the script, so both must outlive every
  // check made from them; the shared ComponentFiles stays alive in every copy of a check.
  return [&probe](const TExtIniFile& script) -> ComponentUpdateCheck {
    auto files = std::make_shared<const ComponentFiles>(script);
    return [&script, &probe, files](int number) { return ComponentNeedsUpdate(script, *files, number, probe); };
  };
}

ComponentUpdateAnswer ComponentNeedsUpdate(const TExtIniFile& script, const ComponentFiles& files, int number,
                                           const ComponentFileProbe& probe) {
  ComponentUpdateAnswer answer;
  // The rule carries over between files: a file without a valid FileUpdateRule reuses the previous
  // file's rule, starting with urAlways.
  int rule = urAlways;
  std::string scriptModule, scriptProduct;
  for (const int i : files.Of(number)) {
    // Once a file needed an update the loop stops, so Description and Force reflect only the files
    // up to that one.
    if (answer.NeedsUpdate) break;
    const std::string key = "File" + std::to_string(i) + ".";
    std::string installedModule, installedProduct;
    const std::string target =
        CollapseRepeatedChar(ReadExpandedString(script, "Files", key + "TargetFile", ""), '\\');
    const std::int64_t size = script.ReadInt64("Files", key + "FileSize", 0);
    const std::int32_t time = script.ReadInteger("Files", key + "FileTime", 0);
    const int ruleValue = script.ReadInteger("Files", key + "FileUpdateRule", -1);
    // Out-of-range values, including the default of -1, leave the rule unchanged.
    if (ruleValue >= urAlways && ruleValue <= urNever) rule = ruleValue;

    // A target that names a device (".\\COM1", "nul.txt") is no file: it is
    // neither opened nor read here, and the unpacking refuses to write it.
    const bool device = names::HasDevicePart(target);
    const bool exists = !device && probe.FileExists(target);
    // The date and version test's reading of the versions, also used for the report.
    auto readVersions = [&] {
      scriptModule = script.ReadString("Files", key + "ModuleVersion", "");
      scriptProduct = script.ReadString("Files", key + "ProductVersion", "");
      const TVersionRecord record = device ? TVersionRecord{} : probe.VersionRecord(target);
      if (record.Valid) {
        installedProduct = record.VersionText;
        installedModule = delphi::Format("%d.%d.%d.%d",
                                         {record.FileMajor, record.FileMinor, record.FileRelease, record.FileBuild},
                                         delphi::HungarianFormatSettings());
      }
    };

    // A FileSize of -1 skips the rule tests; the file still feeds the description and Force.
    if (size != -1) {
      bool dateAndVersionTest = rule == urWhenOlder || rule == urNever;
      if (rule == urAlways) {
        // Under urAlways, a missing file or a digest mismatch forces the update; a matching copy
        // still goes through the date and version test.
        if (!exists || !SameHexDigest(probe.Md5Text(target), script.ReadString("Files", key + "MD5HashInfo", ""))) {
          answer.NeedsUpdate = true;
        } else {
          dateAndVersionTest = true;
        }
      } else if (rule == urOnlyWhenMissing) {
        answer.NeedsUpdate = !exists;
      }
      if (dateAndVersionTest) {
        readVersions();
        // A missing file counts only when its script size is positive; a missing empty file can
        // still match on time and version.
        if (!exists && size > 0) answer.NeedsUpdate = true;
        const std::int32_t installedTime = exists ? probe.FileTimeStamp(target) : 0;
        // A missing file counts as time 0, so any script time above 0 forces the update; the times
        // are compared as signed DOS values.
        if (installedTime < time || InstalledVersionOlder(installedModule, scriptModule)) answer.NeedsUpdate = true;
      }
    }

    const std::string extension = text::AsciiLower(ExtensionOf(target, "\\/:"));
    if (extension == ".exe" || extension == ".dll") {
      // Reads the versions again so the report fields are filled even under urOnlyWhenMissing,
      // where the date test did not read them.
      readVersions();
      if (answer.NeedsUpdate) {
        answer.Description += text::AsciiLower(FileNameOf(target, "\\/:")) + "\r\n";
        answer.Description += "OldDate=" + (exists ? DosTimeText(probe.FileTimeStamp(target)) : "N/A") + "\r\n";
        answer.Description += "NewDate=" + (time == 0 ? "N/A" : DosTimeText(time)) + "\r\n";
        answer.Description += "OldVerM=" + installedModule + "\r\n";
        answer.Description += "NewVerM=" + scriptModule + "\r\n";
        answer.Description += "OldVerP=" + installedProduct + "\r\n";
        answer.Description += "NewVerP=" + scriptProduct + "\r\n\r\n";
      }
    }
    // Force, once set, stays set; installedProduct is empty unless the installed file had a valid
    // version record.
    if (!answer.Force) answer.Force = InstalledVersionOlder(installedProduct, scriptProduct);
  }
  return answer;
}

}  // namespace kv::installer
