// The administrator mode of the bootstrapper (mode=INSTALLER_EXE_UPDATE): the
// installer list just fetched gets the new package's MD5, and the changed
// installers.json, a copy of the package and an upload batch for the
// file-transfer program are written into a local publishing folder.
#pragma once

#include <functional>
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
};

// The upload batch: CR LF lines, "pause" last only with the command window.
std::string uploadBatchText(std::string_view folder, std::string_view winScpExeFn, std::string_view logFn,
                            std::string_view ftpCmdFn, bool showCommandWindow);

// Writes the batch into `tempFolder` and starts it when asked; returns the
// batch's name, empty when an input is missing (logged). Throws when the
// batch cannot be written.
std::string deployFileToFtp(TAdminModeContext& ctx, std::string_view tempFolder);

// The whole mode over the fetched list text; true when everything it was
// asked for was done.
bool doUpdateInstallersJson(TAdminModeContext& ctx, std::string_view installerJsonText);

}  // namespace kv::bootstrap
