/*
 * Runs the administrator mode that hashes a new installer package, writes that MD5 into the
 * fetched installer list and publishes list, package and upload batch together.
 * doUpdateInstallersJson drives it: it checks the DESTFOLDER and NEWINSTALLERZIPFN parameters,
 * settles any half-done publish, then checks and hashes the package and builds the new list.
 * deployFileToFtp supplies the batch through uploadBatchText, and publishAllOrNothing writes
 * everything. startUploadBatch runs the batch only after that publish succeeded. All steps share
 * the context's command line, UI, copy system, clock and shell starter.
 */
#include "AdminMode.h"

#include <exception>
#include <stdexcept>

#include "GccRestrictWarning.h"
#include "JsonDocument.h"
#include "PublishFolder.h"
#include "SystemErrors.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvMd5Hash.h"
#include "webupdate2ApiObjectsTexts.h"

namespace kv::bootstrap {

namespace {

// Gives an empty string both when the key is absent and when its value is not a string, so callers
// need no separate checks for either case.
std::string stringMember(const nlohmann::ordered_json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The package the fetched list names; empty when the text is no list.
std::string listedPackageName(std::string_view installerJsonText) {
  // Any parse error yields an empty name instead of escaping, so a list that is not JSON still
  // lets the recovery step run; the later parse in doUpdateInstallersJson reports the error.
  try {
    const nlohmann::ordered_json doc = parseOrderedJsonDocument(installerJsonText);
    return doc.is_object() ? kvlib::trimControls(stringMember(doc, "installerUrl")) : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string uploadBatchText(std::string_view folder, std::string_view winScpExeFn, std::string_view logFn,
                            std::string_view ftpCmdFn, bool showCommandWindow) {
  const std::string f(folder);
  // CHCP 65001 puts the console on UTF-8 before any path is used. "cd /D" also changes the drive
  // when the folder is on another one. The program line names its log and script in quotes and
  // passes /ini=nul so no stored WinSCP configuration is read.
  std::string t = "\r\n";
  t += "CHCP 65001\r\n";
  t += "ECHO ON\r\n";
  t += "cd /D \"" + f + "\"\r\n";
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // quotes and switches put before the paths
  t += "cd \"" + f + "\"\r\n";
  t += "\"" + std::string(winScpExeFn) + "\" /log=\"" + std::string(logFn) + "\" /script=\"" + std::string(ftpCmdFn) +
       "\"" + "   /ini=nul " + "\r\n";
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  t += "\r\n";
  // The pause keeps a visible window open after the transfer; a hidden window gets none, because
  // nobody could press a key in it.
  if (showCommandWindow) t += "pause\r\n";
  return t;
}

std::optional<TUploadBatch> deployFileToFtp(TAdminModeContext& ctx, std::string_view tempFolder) {
  const std::string winScpExeFn = kvlib::getAppParamValue(ctx.args, "WINSCPEXEFN", "");
  if (!kvlib::FileExists(winScpExeFn)) {
    ctx.ui.logError(
        "   deployFileToFtp >>> A WINSCPEXEFN indítási paraméterben megadott WinSCP program nem létezik, ezért a "
        "fájl feltöltése nem végezhető el >>> winScpExeFn = \"" +
        winScpExeFn + "\"");
    return std::nullopt;
  }
  const std::string ftpCmdFn = kvlib::getAppParamValue(ctx.args, "FTPCOMMANDFN", "");
  if (!kvlib::FileExists(ftpCmdFn)) {
    ctx.ui.logError(
        "   deployFileToFtp >>> A FTPCOMMANDFN indítási paraméterben megadott fájl nem létezik, ezért a fájl "
        "feltöltése nem végezhető el >>> ftpCmdFn = \"" +
        ftpCmdFn + "\"");
    return std::nullopt;
  }
  const std::string folder = kvlib::Legyenavege("\\", tempFolder);
  TUploadBatch batch;
  // The stamp runs down to milliseconds (nn is minutes and zzz milliseconds in the Delphi format),
  // so runs within one second still get distinct batch names.
  batch.fn = folder + "uploadToFtp_" +
             delphi::FormatDateTime("yyyymmddhhnnsszzz", ctx.now(), delphi::DefaultFormatSettings()) + ".bat";
  // The folder written into the batch's cd lines is the batch's own folder, taken back from
  // batch.fn.
  batch.text = uploadBatchText(kvlib::ExtractFilePath(batch.fn), winScpExeFn, ctx.logFn, ftpCmdFn, ctx.showCommandWindow);
  return batch;
}

bool startUploadBatch(TAdminModeContext& ctx, const std::string& batFn) {
  // Without the run request or a shell starter nothing is started and the step counts as done; the
  // batch has already been published.
  if (!ctx.runScript || !ctx.startShell) return true;
  // "/C" makes cmd run the batch and then exit; the quotes keep a path with spaces as one
  // argument.
  if (ctx.startShell("/C \"" + batFn + "\"", kvlib::ExtractFilePath(batFn), ctx.showCommandWindow)) return true;
  ctx.ui.logError("   deployFileToFtp >>> a feltöltő parancsfájl nem indítható: " + batFn);
  return false;
}

bool doUpdateInstallersJson(TAdminModeContext& ctx, std::string_view installerJsonText) {
  IBootstrapUi& ui = ctx.ui;
  ui.log("doUpdateInstallersJson.START");
  // A blank or control-only list ends the mode with false before either parameter is read.
  if (kvlib::trimControls(installerJsonText).empty()) return false;
  const std::string installerZipFn = kvlib::getAppParamValue(ctx.args, "NEWINSTALLERZIPFN", "");
  const std::string destFolder = kvlib::getAppParamValue(ctx.args, "DESTFOLDER", "");
  if (kvlib::trimControls(installerZipFn).empty()) {
    ui.logError("doUpdateInstallersJson >>> A NEWINSTALLERZIPFN paraméter értéke nincs kitöltve.");
    return false;
  }
  if (kvlib::trimControls(destFolder).empty()) {
    ui.logError("doUpdateInstallersJson >>> A DESTFOLDER paraméter értéke nincs kitöltve.");
    return false;
  }
  // A publish ended between its renames is finished or taken back before
  // anything else happens in the folder.
  const TPublishRecovery recovery =
      recoverHalfDonePublish(kvlib::Legyenavege("\\", kvlib::trimControls(destFolder)),
                             std::string(kvlib::getJsonFileName()), listedPackageName(installerJsonText), ctx.copies);
  // Failed is the only outcome that stops the mode; the other two are logged and the publish goes
  // ahead.
  switch (recovery.outcome) {
    case TPublishRecovery::Outcome::NothingLeft:
      break;
    case TPublishRecovery::Outcome::Finished:
    case TPublishRecovery::Outcome::TakenBack:
      ui.log("doUpdateInstallersJson >>> " + recovery.words);
      break;
    case TPublishRecovery::Outcome::Failed:
      ui.logError("doUpdateInstallersJson >>> Egy félbemaradt közzététel nem fejezhető be és nem vonható vissza: " +
                  recovery.words);
      return false;
  }
  // Checked only after the recovery, so a missing package still lets a half-done publish be
  // settled.
  if (!kvlib::FileExists(installerZipFn)) {
    ui.log("doUpdateInstallersJson >>> installer exe file not exists: " + installerZipFn);
    return false;
  }
  try {
    std::string actFileHashStr;
    {
      kvlib::TkvMD5Hash hash;
      hash.getHashForFile(installerZipFn);
      actFileHashStr = hash.asString();
    }
    // An empty hash string is taken to mean the file could not be read.
    if (actFileHashStr.empty()) {
      ui.log("doUpdateInstallersJson >>> Nem állapítható meg az MD5 hash: " + installerZipFn);
      return false;
    }
    nlohmann::ordered_json doc = parseOrderedJsonDocument(installerJsonText);
    if (!doc.is_object()) throw std::runtime_error("a JSON szöveg nem objektum");
    const std::string installerUrl = stringMember(doc, "installerUrl");
    ui.log("   sikerült kiolvasni a JSON fájlból az installerUrl értékét = " + installerUrl);
    ui.log("   sikerült kiolvasni a JSON fájlból az installerMD5 értékét = " + stringMember(doc, "installerMD5"));
    // Both names are trimmed and uppercased, so an installerUrl that differs from the package's
    // file name only in case or surrounding blanks still matches.
    const std::string urlName = kvlib::uppercaseTrim(installerUrl);
    const std::string zipName = kvlib::uppercaseTrim(kvlib::CsakFileNev(installerZipFn, true, false));
    if (urlName != zipName) {
      ui.logError("A JSON fájlból kiolvasott fájlnév (" + urlName +
                  ") és a NEWINSTALLERZIPFN indítási paraméterben megadott fájl neve (" + zipName +
                  ") nem egyeznek meg egymással, ami hibás működést eredményezne, ezért a művelet megszakad.");
      return false;
    }
    // In an ordered object, assigning to an existing key keeps its place; erasing first moves
    // installerMD5 to the end of the list.
    doc.erase("installerMD5");
    doc["installerMD5"] = actFileHashStr;
    const std::string folder = kvlib::Legyenavege("\\", kvlib::trimControls(destFolder));
    const std::string destJsonFn = folder + std::string(kvlib::getJsonFileName());
    // ASCII only, so that the system's code page changes no character of
    // the list; the line ends as a saved text file's does.
    const std::string listBytes = doc.dump(-1, ' ', true) + "\r\n";
    const std::string destInstallerFn = folder + kvlib::trimControls(installerUrl);
    // The batch goes into the publishing folder itself, so it is published with the pair. A
    // missing transfer program or script gives no batch, but the publish still goes ahead.
    const std::optional<TUploadBatch> batch = deployFileToFtp(ctx, destFolder);
    TPublishPlan plan;
    // The new package given from the publishing folder itself is the package
    // in place: copying it onto itself would only risk it.
    if (!kvlib::SameFullFileName(installerZipFn, destInstallerFn)) plan.packageSource = installerZipFn;
    plan.packageTarget = destInstallerFn;
    plan.packageMd5 = actFileHashStr;
    plan.listTarget = destJsonFn;
    plan.listBytes = listBytes;
    if (batch) {
      plan.batchTarget = batch->fn;
      plan.batchBytes = batch->text;
    }
    plan.beforeList = ctx.beforeList;
    std::string leftover;
    // A returned text means nothing was written. leftover can be filled even when no problem is
    // returned, and is then reported after the success message.
    if (const auto problem = publishAllOrNothing(plan, ctx.copies, leftover)) {
      ui.logError("doUpdateInstallersJson >>> " + *problem);
      ui.logError("doUpdateInstallersJson >>> A közzététel nem történt meg: a(z) " + folder +
                  " mappában az előző installers.json, " + kvlib::trimControls(installerUrl) +
                  " és feltöltő parancsfájl maradt változatlanul.");
      return false;
    }
    ui.log("Sikerült elmenteni a megváltozott JSON fájlt ide: " + destJsonFn);
    // Published all the same; the operator's transfer script must not take
    // the old copy for a file of the site.
    if (!leftover.empty()) ui.logError("doUpdateInstallersJson >>> Az előző csomag nem törölhető: " + leftover);
    if (plan.packageSource.empty())
      ui.log("A(z) " + installerUrl + " fájl már a helyén van, nem kell másolni: " + destInstallerFn);
    else
      ui.log("Sikerült átmásolni a(z) " + installerUrl + " fájlt ide: " + destInstallerFn);
    // Without the transfer program or its script the pair is published all
    // the same, for an upload by other means; the mode did not do all it was
    // asked for.
    return batch && startUploadBatch(ctx, batch->fn);
  } catch (const std::exception& e) {
    // This catches parse errors and the non-object error thrown above. The message text is turned
    // into UTF-8 because it may be in the system's ANSI code page.
    ui.logError("doUpdateInstallersJson >>> " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
    return false;
  }
}

}  // namespace kv::bootstrap
