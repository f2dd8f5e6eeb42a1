/*
 * Prepares and runs one year's installation. It resolves the year's settings, makes a fresh
 * temporary folder, and fills it with the year's script and listed files, either copied from a
 * source folder or downloaded one by one. It then downloads the installer package, compares its
 * MD5 with the installer list, unpacks it beside them and hands the folder to installByFolder.
 * Each step lists what it created in fTempFileNames (or fUnpackedToRemove for a cancelled
 * unpacking) for a later erasing pass, and writes a failure's cause into fYearFailureReason.
 * Transfers and unpacking poll fAllInstallationAborted and keep the window served while they run.
 */
#include "YearDownload.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "BootstrapTimings.h"
#include "GccRestrictWarning.h"
#include "TextEncoding.h"
#include "ThrottledProgress.h"
#include "ZipArchive.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvMd5Hash.h"

namespace kv::bootstrap {

namespace {

// Wraps the text in double quotes for log lines; quotes inside the text are not escaped.
std::string q(std::string_view s) {
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // a quote put before the text
  return "\"" + std::string(s) + "\"";
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
}

std::string stamp(const TBootstrapContext& ctx, std::string_view format) {
  // Uses the context's clock, not the system time, so every name and cache parameter built from it
  // follows that clock.
  return delphi::FormatDateTime(format, ctx.now(), delphi::DefaultFormatSettings());
}

bool listedNoCase(const TStrings& list, std::string_view name) {
  // A linear scan with ASCII-only upper-casing: letters outside ASCII must match exactly.
  const std::string key = text::AsciiUpper(name);
  for (const auto& item : list)
    if (text::AsciiUpper(item) == key) return true;
  return false;
}

}  // namespace

// A package of many thousand files is looked up in a set, not in the list.
void listFilesForErasing(TBootstrapState& state, const std::string& folder) {
  TStrings files;
  kvlib::fileKereses(folder, "*.*", files, false, false);
  // Seeded with the upper-cased names already listed, so a file listed earlier in any case is not
  // added again; only when insert reports a new key is the original-case name moved into the list.
  std::unordered_set<std::string> listed;
  listed.reserve(state.fTempFileNames.size() + files.size());
  for (const auto& name : state.fTempFileNames) listed.insert(text::AsciiUpper(name));
  for (auto& f : files)
    if (listed.insert(text::AsciiUpper(f)).second) state.fTempFileNames.push_back(std::move(f));
}

namespace {

TReceiveDataEvent transferProgress(TBootstrapContext& ctx, TThrottledProgress& progress,
                                   std::function<std::string()> title) {
  // Keeps references to ctx and progress, so both must outlive the transfer; the title is rebuilt
  // at each step, so a changed fDownloadInstallerInfo shows at once, and copying the abort flag
  // into `abort` lets the transfer stop from its own callback too.
  return [&ctx, &progress, title](std::int64_t total, std::int64_t read, bool& abort) {
    progress.step(title(), percentOf(static_cast<long double>(read), static_cast<long double>(total)));
    abort = ctx.state.fAllInstallationAborted;
  };
}

// The cancel picture of the running flow.
TCancelCheck userCancelled(const TBootstrapState& state) {
  // Reads the flag at each call through a reference to the state, so a cancel made after the check
  // was built is still seen.
  return [&state] { return state.fAllInstallationAborted; };
}

// After the last "\" or ":".
std::string entryDisplayName(std::string_view name) {
  // For "sub\\dir\\a.dat" this gives "a.dat", for "C:x" it gives "x"; "/" is not a separator, so
  // "a/b.dat" stays whole, and a name with neither character is returned unchanged.
  const auto pos = name.find_last_of("\\:");
  return std::string(pos == std::string_view::npos ? name : name.substr(pos + 1));
}

}  // namespace

std::string staticCacheParameter(const TBootstrapContext& ctx) {
  if (!ctx.state.fAddUpdateCacheParameter) return {};
  // The stamp changes every second, so requests in different seconds carry different URLs.
  return "?updateCache=" + stamp(ctx, "yyyymmddhhnnss");
}

std::string yearScriptUrl(const TBootstrapContext& ctx, int year) {
  return "http://" + ctx.host + "/webupdate2/" + std::to_string(year) + "/download.inf" + staticCacheParameter(ctx);
}

std::string yearFileUrl(const TBootstrapContext& ctx, int year, std::string_view fileName) {
  // The file name is only trimmed of control characters, not URL-encoded.
  return "http://" + ctx.host + "/webupdate2/" + std::to_string(year) + "/" + kvlib::trimControls(fileName) +
         staticCacheParameter(ctx);
}

std::string packageUrl(const TBootstrapContext& ctx) {
  // The test flag picks "api_test/" over "api/" between the setup URL and the package's path.
  return kvlib::Legyenavege("/", ctx.state.fKelvoraProjectSetupUrl) + (ctx.state.fTeszt ? "api_test/" : "api/") +
         kvlib::trimControls(ctx.state.fInstallerSettings.installerUrl) + staticCacheParameter(ctx);
}

bool downloadTheFile(TBootstrapContext& ctx, const std::string& url, const std::string& fn, std::int64_t ceiling) {
  auto& state = ctx.state;
  // A cancelled run returns false at once, with no log and no failure reason.
  if (state.fAllInstallationAborted) return false;
  ctx.ui.log("  downloadTheFile >>> url = " + q(url) + "   fn = " + q(fn));
  try {
    try {
      // A file left from an earlier run is erased first; if that throws, it is only logged and the
      // download still goes ahead.
      if (kvlib::FileExists(fn)) kvlib::EraseFile(fn);
    } catch (...) {
      ctx.ui.logError("downloadTheFile > nem sikerült törölni a létező fájlt > " + fn);
    }
    // Listed before the transfer, so a partial file left by a failed or cancelled download is
    // erased too.
    state.fTempFileNames.push_back(fn);
    std::string error;
    TThrottledProgress progress(ctx.ui, ctx.steadyNow);
    const bool ok = ctx.web.downloadFile(
        state.fWebUpdate2ApiCommonSettings, url, fn, kvlib::kYearFileTimeoutMs, ceiling,
        transferProgress(ctx, progress,
                         [&state] {
                           return state.fDownloadInstallerInfo.empty()
                                      ? std::string("Telepítő letöltése...")
                                      : "Telepítő letöltése ( " + state.fDownloadInstallerInfo + " )";
                         }),
        userCancelled(state), error);
    // Called on both outcomes, so the progress display ends however the transfer went.
    progress.finish();
    if (ok) {
      ctx.ui.log("    sikerült letölteni a fájlt >>> url = " + q(url) + "   fn = " + q(fn) + "   result = true");
    } else {
      ctx.ui.logError("    nem sikerült letölteni a fájlt >>> url = " + q(url) + "   fn = " + q(fn) + " >>> " + error);
      state.fYearFailureReason = "nem sikerült letölteni a fájlt: " + url + " >>> " + error;
    }
    return ok;
  } catch (const std::exception& e) {
    const std::string message = kvlib::utf8OrSystemAnsiToUtf8(e.what());
    ctx.ui.logError("downloadTheFile >>> url = " + q(url) + "   fn = " + q(fn) + " >>> " + message);
    state.fYearFailureReason = "nem sikerült letölteni a fájlt: " + url + " >>> " + message;
    return false;
  }
}

bool unpackPackage(TBootstrapContext& ctx, const std::string& zipFn, const std::string& destFolder) {
  // An unreadable archive throws here; nothing in this function catches it, so it reaches
  // downloadAndInstall's handler.
  auto archive = zip::ZipArchive::OpenFile(kvlib::fsPath(zipFn));
  TThrottledProgress progress(ctx.ui, ctx.steadyNow);
  // The window stays live without handling its messages at every piece.
  PaceGate pump(std::chrono::milliseconds(Timings().messagePumpMs), ctx.steadyNow);
  zip::ZipExtractOptions options;
  options.progress = [&](const zip::ZipEntry& entry, std::uint64_t position) {
    progress.step("Kicsomagolás folyamatban (" + entryDisplayName(entry.name) + ")",
                  percentOf(static_cast<long double>(position), static_cast<long double>(entry.compressedSize)));
    if (pump.Due()) ctx.ui.processMessages();
  };
  // The cancel picture and the close cross end the unpacking within the
  // message-pump period.
  options.stopRequested = [&state = ctx.state] { return state.fAllInstallationAborted; };
  // Taking back what was unpacked costs about as long as unpacking it: the
  // year ends as cancelled first, and removeCancelledUnpacking follows.
  std::vector<std::filesystem::path> made;
  // On a stop, the paths the extractor created are handed over into `made` instead of being
  // removed here.
  options.handOverOnStop = &made;
  const bool done = archive.ExtractAll(kvlib::fsPath(destFolder), options);
  // Whatever the extractor handed over is kept as UTF-8 paths for removeCancelledUnpacking.
  for (const auto& path : made) ctx.state.fUnpackedToRemove.push_back(text::Utf16ToUtf8(path.u16string()));
  progress.finish();
  return done;
}

void removeCancelledUnpacking(TBootstrapContext& ctx) {
  TStrings& left = ctx.state.fUnpackedToRemove;
  if (left.empty()) return;
  // Thousands of files take seconds: the window stays live meanwhile.
  PaceGate pump(std::chrono::milliseconds(Timings().messagePumpMs), ctx.steadyNow);
  // Errors are swallowed per path, so one failure does not stop the rest.
  std::error_code ignored;  // a folder not empty keeps what the year's erasing names
  for (const std::string& path : left) {
    if (pump.Due()) ctx.ui.processMessages();
    std::filesystem::remove(kvlib::fsPath(path), ignored);
  }
  // Cleared afterwards, so a second call does nothing.
  left.clear();
}

bool downloadUpdater(TBootstrapContext& ctx, std::string_view kelvoraYearFolderIn, std::string_view destFolderIn,
                     bool allowAddFilesToTempFileNames) {
  auto& state = ctx.state;
  auto& ui = ctx.ui;
  ui.log("downloadUpdater ... kelvoraYearFolder = " + q(kelvoraYearFolderIn) + "   destFolder = " + q(destFolderIn));
  // Checked before the inputs, so a cancelled run returns false without logging an input error.
  if (state.fAllInstallationAborted) return false;
  if (kvlib::trimControls(kelvoraYearFolderIn).empty()) {
    ui.logError("downloadUpdater > a kelvoraYearFolder nincs kitöltve.");
    return false;
  }
  if (kvlib::trimControls(state.fInstallerSettings.installerUrl).empty()) {
    ui.logError("downloadUpdater > a fInstallerSettings.installerUrl nincs kitöltve.");
    state.fYearFailureReason = "az installers.json nem nevezi meg a frissítőprogram csomagját (installerUrl)";
    return false;
  }
  const std::string kelvoraYearFolder = kvlib::Legyenavege("\\", kelvoraYearFolderIn);
  const std::string destFolder(destFolderIn);
  const std::string url = packageUrl(ctx);

  ui.adjustProgressBarGuiItems("Frissítőprogram letölése...", 0);
  ui.displayProgressBarGuiItems(true);
  struct HideAtEnd {
    IBootstrapUi& ui;
    // Hides the progress bar on every way out of the function, early returns and exceptions
    // included.
    ~HideAtEnd() { ui.displayProgressBarGuiItems(false); }
  } hide{ui};

  // The stamp reaches milliseconds, so successive calls get different zip names.
  const std::string zipFn = kvlib::Legyenavege("\\", ctx.localAppDataTempFolder) + "downloadTemp_" +
                            stamp(ctx, "yyyymmdd_hhnnsszzz") + ".zip";
  try {
    if (kvlib::FileExists(zipFn)) kvlib::EraseFile(zipFn);
  } catch (...) {
    ui.logError("downloadUpdater > nem sikerült törölni a létező fájlt > " + zipFn);
  }
  // Listed before the download only when the caller allows it; otherwise the zip stays after the
  // run.
  if (allowAddFilesToTempFileNames) state.fTempFileNames.push_back(zipFn);

  ui.log("downloadUpdater >>> url = " + q(url) + "   destFn=" + q(zipFn));
  std::string error;
  TThrottledProgress downloadProgress(ui, ctx.steadyNow);
  bool ok = ctx.web.downloadFile(
      state.fWebUpdate2ApiCommonSettings, url, zipFn, kvlib::kInstallerPackageTimeoutMs, kInstallerPackageCeiling,
      transferProgress(ctx, downloadProgress, [] { return std::string("Frissítőprogram letöltése..."); }),
      userCancelled(state), error);
  downloadProgress.finish();
  ui.log(std::string("   downloadUpdater >>> downloadSuccess = ") + (ok ? "true" : "false"));
  // A cancel is checked before `ok`, so a cancelled download returns false without setting a
  // failure reason.
  if (state.fAllInstallationAborted) return false;
  if (!ok) {
    ui.logError("downloadUpdater >>> a letöltés hibát jelzett, ezért a további műveletek megszakadnak >>> "
                "kelvoraYearFolder = " +
                kelvoraYearFolder + "   downloadUrl = " + url + "  downloadFn = " + zipFn + " >>> " + error);
    state.fYearFailureReason = "nem sikerült letölteni a frissítőprogramot: " + url + " >>> " + error;
    return false;
  }

  // The package is the program that will run with the user's rights: one
  // that does not match the digest of the installer list is not unpacked.
  const std::string wanted = kvlib::trimControls(state.fInstallerSettings.installerMD5);
  // An empty MD5 in the installer list skips the check.
  if (!wanted.empty()) {
    kvlib::TkvMD5Hash md5;
    md5.getHashForFile(zipFn);
    // Compared case-insensitively, so a lower-case and an upper-case hex digest of the same bytes
    // match.
    if (text::AsciiUpper(md5.asHex()) != text::AsciiUpper(wanted)) {
      ui.logError("downloadUpdater >>> a letöltött frissítőprogram MD5 ellenőrzőösszege hibás >>> várt = " + wanted +
                      "   kapott = " + md5.asHex() + "   downloadFn = " + zipFn,
                  true);
      state.fYearFailureReason = "a letöltött frissítőprogram MD5 ellenőrzőösszege hibás (várt = " + wanted +
                                 ", kapott = " + md5.asHex() + "): " + url;
      return false;
    }
  }

  ui.log("      downloadUpdater >>> a letöltött frissítőprogram kicsomagolása   >>>  destFolder = " + q(destFolder));
  kvlib::ForceDirectories(destFolder);
  // False here means the user's cancel ended the unpacking; its partial files wait in
  // fUnpackedToRemove and no failure reason is set.
  if (!unpackPackage(ctx, zipFn, destFolder)) {
    ui.log("      downloadUpdater >>> a kicsomagolást a felhasználó megszakította   >>>  destFolder = " + q(destFolder));
    return false;
  }

  const std::string engine = kvlib::Legyenavege("\\", destFolder) + "installer.exe";
  bool result = false;
  // Success rests only on installer.exe existing in destFolder after unpacking.
  if (kvlib::FileExists(engine)) {
    state.fInstallerSettings.localUpdaterFn = engine;
    result = true;
    ui.log("         downloadUpdater >>> sikerült kicsomagolni a frissítőprogramot >>> "
           "fInstallerSettings.localUpdaterFn = " +
           q(engine));
    logFileVersionInfo(ui, "   downloadUpdater.fileVersion >>> ", engine);
  } else {
    ui.log("         downloadUpdater >>> NEM sikerült kicsomagolni a frissítőprogramot >>> updaterFn = " + q(engine));
    state.fYearFailureReason = "a frissítőprogram csomagjában nincs installer.exe: " + url;
  }
  if (allowAddFilesToTempFileNames) {
    listFilesForErasing(state, destFolder);
    const std::string withSlash = kvlib::Legyenavege("\\", destFolder);
    const std::string withoutSlash = kvlib::neLegyenAVege("\\", destFolder);
    // The folder is looked for with and without a trailing backslash, so it is not listed twice in
    // either spelling.
    if (!listedNoCase(state.fTempFileNames, withSlash) && !listedNoCase(state.fTempFileNames, withoutSlash))
      state.fTempFileNames.push_back(destFolder);
  }
  return result;
}

bool downloadAndInstall(TBootstrapContext& ctx, std::string_view yearStr, std::string_view actYearFolder) {
  auto& state = ctx.state;
  auto& ui = ctx.ui;
  if (state.fAllInstallationAborted) return false;
  std::string folder;  // this year's temporary folder, once made
  try {
    ui.log("  Telepítő letöltése (" + std::string(yearStr) + ")...", true);
    const std::string digits = kvlib::OnlyNumbers(yearStr);
    int year = 0;
    try {
      // Nine digits always fit an int (999999999 < 2147483647), so stoi cannot overflow; an empty
      // string is sent to the same catch.
      if (digits.empty() || digits.size() > 9) throw std::invalid_argument("");
      year = std::stoi(digits);
    } catch (...) {
      ui.logError("downloadAndInstall >>> yearStr = " + q(yearStr) +
                      " >>> a yearStr nem alakítható számmá, ezért a művelet megszakad.",
                  true);
      return false;
    }
    auto settings = state.fWebSettingsDictionary.find(year);
    if (settings == state.fWebSettingsDictionary.end()) {
      ui.logError("downloadAndInstall >>> yearStr = " + q(yearStr) +
                      " >>> az installers.json nem tartalmaz beállítást ehhez az évhez, ezért a művelet megszakad.",
                  true);
      state.fYearFailureReason = "az installers.json nem tartalmaz beállítást ehhez az évhez";
      return false;
    }

    // The trimmed year plus a millisecond stamp gives each run its own folder name.
    const std::string folderName = tempFolderName(kvlib::trimControls(yearStr), stamp(ctx, "yyyymmdd_hhnnsszzz"));
    folder = kvlib::Legyenavege("\\", ctx.localAppDataTempFolder) + folderName;
    if (ctx.tempFolders) ctx.tempFolders->claim(folderName);
    const bool folderExisted = kvlib::DirectoryExists(folder);
    // Only a folder this call created is recorded as its own; one that already existed is not.
    if (kvlib::ForceDirectories(folder) && !folderExisted) state.fOwnTempFolders.push_back(folder);
    if (state.fAllInstallationAborted) {
      // Listed even on a cancel here, so the erasing pass still finds the new folder.
      state.fTempFileNames.push_back(folder);
      return false;
    }

    bool downloadSuccess = false;
    bool copied = false;
    const std::string source = kvlib::trimControls(state.fDatFilesSourceFolder);
    if (!source.empty()) {
      try {
        const std::string candidate = kvlib::Legyenavege("\\", source) + kvlib::trimControls(yearStr);
        // A sub-folder named after the year in the source folder replaces the whole download,
        // setup.inf included; if copying throws, `copied` stays false and the files are downloaded
        // instead.
        if (kvlib::DirectoryExists(candidate)) {
          ui.log("NEM letöltjük, hanem csak másoljuk a telepítő fájljait ... innen = " + q(candidate) + "   ide=" +
                 q(folder));
          kvlib::CopyFolderFullContent(candidate, folder, kvlib::owALWAYS);
          copied = true;
          downloadSuccess = true;
        }
      } catch (const std::exception& e) {
        ui.logError("A következő hiba történt a frissítőfájlok másolása során: " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
      }
    }
    if (!copied) {
      // The script's result seeds downloadSuccess: if it fails, the loop still walks the list for
      // the cancel checks but downloads nothing more.
      downloadSuccess = downloadTheFile(ctx, yearScriptUrl(ctx, year), kvlib::Legyenavege("\\", folder) + "setup.inf",
                                        kYearScriptCeiling);
      std::string files = settings->second.files;
      for (auto& c : files)
        if (c == ';') c = '\n';
      const TStrings lines = kvlib::textToLines(files);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (state.fAllInstallationAborted) {
          // The folder is listed all the same, so the erasing pass finds it.
          state.fTempFileNames.push_back(folder);
          return false;
        }
        const std::string name = kvlib::trimControls(lines[i]);
        if (name.empty()) continue;
        // The counter uses the line's index and the total, so "a.zip;b.zip" shows "1 / 2" and then
        // "2 / 2".
        state.fDownloadInstallerInfo = std::to_string(i + 1) + " / " + std::to_string(lines.size()) + "  -  " +
                                       kvlib::CsakFileNev(name, true, true);
        // Only a name that zip::SafeEntryPath turns into exactly one part is kept; a rejected name
        // stops this and every later download of the year.
        if (downloadSuccess && zip::SafeEntryPath(name).size() != 1) {
          // A name from the list must not place a file outside the year's folder.
          ui.logError("downloadAndInstall >>> érvénytelen fájlnév az installers.json-ban >>> " + q(name), true);
          state.fYearFailureReason = "érvénytelen fájlnév az installers.json-ban: " + q(name);
          downloadSuccess = false;
        }
        if (downloadSuccess)
          downloadSuccess =
              downloadTheFile(ctx, yearFileUrl(ctx, year, name), kvlib::Legyenavege("\\", folder) + name,
                              kYearFileCeiling);
      }
    }
    // Listed after the loop, so the folder is erased with its files whatever the outcome.
    state.fTempFileNames.push_back(folder);
    ui.log(std::string("Befejeződött a telepítendő fájlok letöltése >>> downloadSuccess = ") +
           (downloadSuccess ? "true" : "false"));
    // The package is unpacked into the year's own folder, beside the downloaded files, with its
    // zip and contents listed for erasing.
    if (downloadSuccess && downloadUpdater(ctx, folder, kvlib::Legyenavege("\\", kvlib::trimControls(folder)), true)) {
      const bool installed = installByFolder(state, ui, ctx.engine, folder, actYearFolder, year);
      // The engine leaves its own logs beside itself, in this year's
      // temporary folder; without them listed the folder could never go.
      listFilesForErasing(state, folder);
      return installed;
    }
    // Reached when a copy-less script or file download, the name check or the updater step failed.
    ui.logError("downloadAndInstall >>> Nem sikerült minden fájlt letölteni");
    return false;
  } catch (const std::exception& e) {
    // Exceptions not caught earlier land here, among them an unreadable package from
    // unpackPackage.
    const std::string message = kvlib::utf8OrSystemAnsiToUtf8(e.what());
    ui.logError("downloadUpdater >>> " + message, true);
    state.fYearFailureReason = message;
    // What an unpacking that broke off left in the folder goes with it.
    if (!folder.empty() && kvlib::DirectoryExists(folder)) {
      listFilesForErasing(state, folder);
      if (!listedNoCase(state.fTempFileNames, folder)) state.fTempFileNames.push_back(folder);
    }
    return false;
  }
}

}  // namespace kv::bootstrap
