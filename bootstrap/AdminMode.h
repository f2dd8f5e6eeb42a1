// The administrator mode of the bootstrapper (mode=INSTALLER_EXE_UPDATE): the
// installer list just fetched gets the new package's MD5, and the changed
// installers.json, a copy of the package and an upload batch for the
// file-transfer program are published into a local folder, all or nothing
// (PublishFolder.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "BootstrapUi.h"
#include "DelphiFormat.h"
#include "FileCopy.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

struct TAdminModeContext {
  const kvlib::TStrings& args;  // the program's command line
  IBootstrapUi& ui;
  files::FileCopySystem& copies;  // the package copy's system calls
  std::string logFn;            // the daily log, where the transfer program logs too
  bool showCommandWindow = false;
  bool runScript = false;
  std::function<delphi::DateTime()> now = delphi::NowLocal;
  // Starts "cmd" with `parameters` in `folder`; false when it could not start.
  std::function<bool(const std::string& parameters, const std::string& folder, bool show)> startShell;
  // Called between the new package taking its place and the new list.
  std::function<void()> beforeList;
};

// The upload batch: CR LF lines, "pause" last only with the command window.
std::string uploadBatchText(std::string_view folder, std::string_view winScpExeFn, std::string_view logFn,
                            std::string_view ftpCmdFn, bool showCommandWindow);

struct TUploadBatch {
  std::string fn;    // "<folder>\\uploadToFtp_<stamp>.bat"
  std::string text;  // uploadBatchText
};

// The upload batch for `tempFolder`; none when the transfer program or its
// script is missing (logged). It is written with the pair it uploads.
std::optional<TUploadBatch> deployFileToFtp(TAdminModeContext& ctx, std::string_view tempFolder);

// Starts the written batch when the command line asked for the upload; false
// when it could not start (logged).
bool startUploadBatch(TAdminModeContext& ctx, const std::string& batFn);

// The whole mode over the fetched list text; true when everything it was
// asked for was done.
bool doUpdateInstallersJson(TAdminModeContext& ctx, std::string_view installerJsonText);

}  // namespace kv::bootstrap
