#include "AdminMode.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "GccRestrictWarning.h"
#include "JsonDocument.h"
#include "SystemErrors.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvMd5Hash.h"
#include "webupdate2ApiObjectsTexts.h"

namespace kv::bootstrap {

namespace {

std::string stringMember(const nlohmann::ordered_json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void writeBytes(const std::string& fn, const std::string& bytes) {
  std::ofstream out(kvlib::fsPath(fn), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Create, fn, sys::LastError()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  const unsigned long code = out ? 0 : sys::LastError();
  out.close();
  if (!out) throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Write, fn, code ? code : sys::LastError()));
}

}  // namespace

std::string uploadBatchText(std::string_view folder, std::string_view winScpExeFn, std::string_view logFn,
                            std::string_view ftpCmdFn, bool showCommandWindow) {
  const std::string f(folder);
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
  if (showCommandWindow) t += "pause\r\n";
  return t;
}

std::string deployFileToFtp(TAdminModeContext& ctx, std::string_view tempFolder) {
  const std::string winScpExeFn = kvlib::getAppParamValue(ctx.args, "WINSCPEXEFN", "");
  if (!kvlib::FileExists(winScpExeFn)) {
    ctx.ui.logError(
        "   deployFileToFtp >>> A WINSCPEXEFN indítási paraméterben megadott WinSCP program nem létezik, ezért a "
        "fájl feltöltése nem végezhető el >>> winScpExeFn = \"" +
        winScpExeFn + "\"");
    return {};
  }
  const std::string ftpCmdFn = kvlib::getAppParamValue(ctx.args, "FTPCOMMANDFN", "");
  if (!kvlib::FileExists(ftpCmdFn)) {
    ctx.ui.logError(
        "   deployFileToFtp >>> A FTPCOMMANDFN indítási paraméterben megadott fájl nem létezik, ezért a fájl "
        "feltöltése nem végezhető el >>> ftpCmdFn = \"" +
        ftpCmdFn + "\"");
    return {};
  }
  const std::string folder = kvlib::Legyenavege("\\", tempFolder);
  const std::string batFn =
      folder + "uploadToFtp_" +
      delphi::FormatDateTime("yyyymmddhhnnsszzz", ctx.now(), delphi::DefaultFormatSettings()) + ".bat";
  const std::string batFolder = kvlib::ExtractFilePath(batFn);
  writeBytes(batFn, uploadBatchText(batFolder, winScpExeFn, ctx.logFn, ftpCmdFn, ctx.showCommandWindow));
  if (ctx.runScript && ctx.startShell &&
      !ctx.startShell("/C \"" + batFn + "\"", batFolder, ctx.showCommandWindow)) {
    ctx.ui.logError("   deployFileToFtp >>> a feltöltő parancsfájl nem indítható: " + batFn);
    return {};
  }
  return batFn;
}

bool doUpdateInstallersJson(TAdminModeContext& ctx, std::string_view installerJsonText) {
  IBootstrapUi& ui = ctx.ui;
  ui.log("doUpdateInstallersJson.START");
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
    if (actFileHashStr.empty()) {
      ui.log("doUpdateInstallersJson >>> Nem állapítható meg az MD5 hash: " + installerZipFn);
      return false;
    }
    nlohmann::ordered_json doc = parseOrderedJsonDocument(installerJsonText);
    if (!doc.is_object()) throw std::runtime_error("a JSON szöveg nem objektum");
    const std::string installerUrl = stringMember(doc, "installerUrl");
    ui.log("   sikerült kiolvasni a JSON fájlból az installerUrl értékét = " + installerUrl);
    ui.log("   sikerült kiolvasni a JSON fájlból az installerMD5 értékét = " + stringMember(doc, "installerMD5"));
    const std::string urlName = kvlib::uppercaseTrim(installerUrl);
    const std::string zipName = kvlib::uppercaseTrim(kvlib::CsakFileNev(installerZipFn, true, false));
    if (urlName != zipName) {
      ui.logError("A JSON fájlból kiolvasott fájlnév (" + urlName +
                  ") és a NEWINSTALLERZIPFN indítási paraméterben megadott fájl neve (" + zipName +
                  ") nem egyeznek meg egymással, ami hibás működést eredményezne, ezért a művelet megszakad.");
      return false;
    }
    doc.erase("installerMD5");
    doc["installerMD5"] = actFileHashStr;
    const std::string folder = kvlib::Legyenavege("\\", kvlib::trimControls(destFolder));
    const std::string destJsonFn = folder + std::string(kvlib::getJsonFileName());
    // ASCII only, so that the code-page conversion of the save changes no
    // character of the list.
    kvlib::StrSaveToFile(doc.dump(-1, ' ', true), destJsonFn);
    ui.log("Sikerült elmenteni a megváltozott JSON fájlt ide: " + destJsonFn);
    const std::string destInstallerFn = folder + kvlib::trimControls(installerUrl);
    if (kvlib::SameFullFileName(installerZipFn, destInstallerFn)) {
      // The new package already lies in the publishing folder: erasing the
      // copy's place would erase the package itself.
      ui.log("A(z) " + installerUrl + " fájl már a helyén van, nem kell másolni: " + destInstallerFn);
    } else {
      // A list whose digest names a package missing beside it must not be
      // uploaded: every failed step ends the mode before the batch.
      if (kvlib::FileExists(destInstallerFn)) kvlib::EraseFile(destInstallerFn);
      if (kvlib::FileExists(destInstallerFn)) {
        ui.logError("doUpdateInstallersJson >>> A(z) " + destInstallerFn +
                    " fájl nem törölhető, ezért az új csomag nem másolható a helyére.");
        return false;
      }
      // A copy the disk cut short would be uploaded beside a digest it does
      // not match: only a whole copy counts.
      if (const auto failure = files::CopyFileChecked(installerZipFn, destInstallerFn, ctx.copies)) {
        ui.logError("doUpdateInstallersJson >>> A(z) " + installerUrl + " fájl nem másolható ide: " +
                    destInstallerFn + " (" + failure->Reason + ")");
        return false;
      }
      ui.log("Sikerült átmásolni a(z) " + installerUrl + " fájlt ide: " + destInstallerFn);
    }
    return !deployFileToFtp(ctx, destFolder).empty();
  } catch (const std::exception& e) {
    ui.logError("doUpdateInstallersJson >>> " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
    return false;
  }
}

}  // namespace kv::bootstrap
