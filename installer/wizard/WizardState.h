// What the wizard's pages decide and read from one another during a run: the
// start-up's result, the page set, the install plan and its lists, and the
// flags the copy and finish pages act on. The window owns it; each page's
// own controls stay in its page object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InstallActions.h"
#include "InstallModules.h"
#include "InstallRun.h"
#include "InstallSteps.h"
#include "RunSetup.h"
#include "Shortcuts.h"
#include "UninstallLog.h"
#include "WizardPages.h"

namespace kv::installer {

struct WizardState {
  std::vector<std::string> params;
  WizardSetup setup;
  PageSet visiblePages;
  int firstPageIndex = 0;
  int lastPageIndex = 0;
  EngineProxySettings proxy;
  std::vector<std::string> lockedFiles;

  // Decided by the pages before copying, read by the copy page.
  std::string webUpdateBaseURL;
  std::string firebirdServerFolder;
  bool classicServer = false;
  bool freshInstall = false;
  bool writeDatabaseIni = false;
  bool installFirebird25 = false;
  bool installerUpdateRequired = false;
  bool shortcutRedirected = false;
  bool nothingToUpdate = false;

  // The lists of the run.
  InstallPlan plan;
  std::vector<TIconRecord> iconList;
  std::vector<TRegistryRecord> registryList;
  std::vector<std::string> folderList;
  std::vector<TFontRecord> fontList;
  InstallActionList installActions;
  UninstallActionList uninstallActions;
  // The installing run, made once the file list stands.
  std::unique_ptr<InstallRun> installRun;

  // The error page's link button, set when the run ends on locked files.
  bool webBrowserButtonVisible = false;
  std::string webBrowserURL;
};

}  // namespace kv::installer
