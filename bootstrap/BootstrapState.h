// The bootstrapper's state as its window holds it: the records filled from the
// command line, installers.json and the drive choice, the year and drive lists
// behind the two drop-downs, and the lists of temporary files and results.
// Plain data, so the flow can run in tests without a window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "httpCommonSettings.h"
#include "webupdate2ApiObjectsTexts.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

using kvlib::TStrings;

struct TSettingsFromWeb {
  std::string defaultExpiration;
  std::string files;
  void clear() { *this = TSettingsFromWeb{}; }
};

struct TInstallerSettings {
  std::string installerUrl;
  std::string installerMD5;
  std::string localUpdaterFn;
  void clear() { *this = TInstallerSettings{}; }
};

struct TGuiSettings {
  bool enableMessageDialogs = true;
  void clear() { *this = TGuiSettings{}; }
};

// The year check list: one line per program year, the newest usually on top.
struct TYearItem {
  std::string text;
  bool checked = false;
};

class TYearList {
 public:
  void clear() { items_.clear(); }
  // Replaces the lines with `bottomUp`, whose last item becomes the top line.
  void setFromBottom(const std::vector<TYearItem>& bottomUp) { items_.assign(bottomUp.rbegin(), bottomUp.rend()); }
  void add(std::string text, bool checked = false) { items_.push_back(TYearItem{std::move(text), checked}); }
  int count() const { return static_cast<int>(items_.size()); }
  TYearItem& at(int i) { return items_.at(static_cast<std::size_t>(i)); }
  const TYearItem& at(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  int checkedCount() const;
  // The ticked years from the last line to the first, joined by ", ".
  std::string caption() const;

 private:
  std::vector<TYearItem> items_;
};

// The drive list: items "  C:\" kept sorted, one of them selected (or none).
class TDriveList {
 public:
  void clear() {
    items_.clear();
    selected_ = -1;
  }
  // Adds in sorted place; returns the index.
  int add(const std::string& item);
  int count() const { return static_cast<int>(items_.size()); }
  const std::string& at(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  int selected() const { return selected_; }
  void select(int i) { selected_ = i; }
  // The letter an item stands for: the first character of its trimmed,
  // upper-cased text.
  static std::string letterOf(const std::string& item);
  // The first item whose letter is `letter`, or -1.
  int indexOfLetter(std::string_view letter) const;

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
};

struct TBootstrapState {
  // Chosen drive and the root of the year folders.
  std::string fKelvoraWinDrive;
  std::string fKelvoraWinFolder;
  std::string fKelvoraProjectSetupUrl;
  kvlib::THttpCommonSettings fWebUpdate2ApiCommonSettings;
  TInstallerSettings fInstallerSettings;
  TGuiSettings fGuiSettings;
  bool fAllInstallationAborted = false;
  bool fSkipInstallation = false;
  bool fUpladToFtp = false;
  bool fShowFtpCommandWindow = false;
  std::string fLastInstallersJsonUrl;
  std::string fLastInstallersJsonText;
  bool fTeszt = false;
  std::string fLogFn;
  TStrings fTempFileNames;
  // The years' temporary folders that this run made: only these are removed
  // with everything in them.
  TStrings fOwnTempFolders;
  // What an unpacking the user cancelled had made, in the order to remove it:
  // the year ends as cancelled first, and these go right after it.
  TStrings fUnpackedToRemove;
  TStrings fInstallResults;
  // Why the year being processed failed, in the words of what failed (a
  // download, the package, or the engine's own reason); empty when nothing
  // said so. Set anew for each year.
  std::string fYearFailureReason;
  // Years the command line asked for that the installer list does not offer:
  // each is named in the log and counts as a failed year.
  TStrings fYearsNotOffered;
  TStrings fNetworkDriveLetters;
  std::string fDownloadInstallerInfo;
  bool fElindultATelepites = false;
  std::string fDatFilesSourceFolder;
  bool fAutomatikusInditas = false;
  bool fInternetOk = false;
  bool fProxySettings = false;
  bool fEnableEraseTempFiles = true;
  // The folders of engines that a cancelled or abandoned wait left running:
  // what lies inside them is not erased while the engine may still read it.
  TStrings fEngineHeldFolders;
  // The web-update server (host and optional port) from setup.settings;
  // empty: the maker's server.
  std::string fWebUpdateServer;
  int fLastGetInstallersCommunicationSeconds = 0;
  std::string fLastGetInstallersCommunicationError;
  bool fAddUpdateCacheParameter = false;
  int fLocalInstallYear = -1;
  std::string fLocalInstallPath;
  bool fDownloadInstallersJson = true;
  std::map<int, TSettingsFromWeb> fWebSettingsDictionary;

  // The two drop-down lists of the main screen.
  TYearList years;
  TDriveList drives;
};

// fKelvoraProjectSetupUrl as start-up sets it, on the web-update server.
std::string projectSetupUrl(std::string_view host = kvlib::kWebUpdate2ServerHost);

}  // namespace kv::bootstrap
