// The web update's transfers: the existence test of a file on the update
// site, the download of the year's script, the size check of the chosen
// packages and their download with progress, digest check and move into the
// package folder. The wizard window supplies its controls and dialogs through
// WebUpdateView; the deciding rules are in WebUpdateRules.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EngineHttp.h"
#include "InstallModules.h"
#include "RunSetup.h"
#include "RunState.h"
#include "WebUpdateRules.h"

namespace kv::installer {

// What the download path needs of the wizard window.
class WebUpdateView {
 public:
  virtual ~WebUpdateView() = default;
  virtual void ShowStatus(const std::string& text) = 0;  // ProgressStatusLabel
  // A new package begins: DownloadPackagePathLabel shows its own hint, the
  // size label `sizeText`, the done label `doneText`.
  virtual void ShowPackage(const std::string& sizeText, const std::string& doneText) = 0;
  virtual void ShowDone(const std::string& doneText) = 0;    // DownloadPackageDoneKBLabel
  virtual void ShowSpeed(const std::string& speedText) = 0;  // DownloadPackageSpeedKBLabel
  virtual void SetProgressRange(std::int64_t maximum) = 0;   // minimum and position 0
  virtual void SetProgressPosition(std::int64_t position) = 0;
  virtual void SetTimerOn(bool on) = 0;  // the window's timer calls WebUpdate::TimerTick
  virtual void Pump() = 0;               // let pending window messages be processed
  // LangMessageDlg: error icon, OK, the script's language, help context 0.
  virtual void ShowErrorDialog(const std::string& text) = 0;
  // ApplicationEventsException with the window as sender.
  virtual void ReportError(const std::string& report) = 0;
  // The check state of the component's item in clbComponents; none when the
  // list has no such item.
  virtual std::optional<bool> ComponentChecked(const std::string& name) = 0;
};

struct WebUpdateSettings {
  std::string TempDir;        // ends with a backslash
  std::string PackageFolder;  // [StartUp] CopyTarget expanded, or the program folder
  std::string DownloadErrorText;
  std::string ChecksumErrorText = "MD5 Checksum failed!";
  std::string DownloadFilesText;
  EngineProxySettings Proxy;
  // The system tick count in milliseconds; tests replace it.
  std::function<std::uint32_t()> TickCount;
};

// The settings from what the wizard's creation read (texts, package folder),
// the engine's temporary folder, the Copy Files page's download text and the
// proxy values of the proxy dialog.
WebUpdateSettings MakeWebUpdateSettings(const WizardSetup& setup, std::string downloadFilesText,
                                        EngineProxySettings proxy);

class WebUpdate {
 public:
  WebUpdate(WebUpdateSettings settings, WebUpdateView& view, RunState& run = Run());

  // Downloads "<base>/download.inf" into TempDir; `path` is where it lies.
  // False after a failed request (reported as the script download's error):
  // the file is then removed, so an empty or partial script is never read.
  bool DownloadInfoFile(const std::string& baseUrl, std::string& path);
  // HEADs every checked package, then keeps those whose copy in the package
  // folder is current from downloading again and compares every size with
  // the script's. False after a failed request or a size mismatch.
  bool CheckPackagesOnServer(const std::string& baseUrl, std::vector<TComponentRecord>& components);
  // Downloads the checked packages that need it into TempDir, checks their
  // digests and moves them into the package folder. False when a download
  // failed, a digest differed or a package could not replace the old one;
  // then no package that failed reaches the package folder.
  bool DownloadPackages(const std::string& baseUrl, std::vector<TComponentRecord>& components);
  // The window's timer while packages download: the average speed so far.
  void TimerTick();
  // The second client's document data: the bar at the finished packages'
  // bytes plus `received`, the done label at `received`.
  void ShowHttpClientProgress(std::int64_t received);

  EngineHttp& Http() { return http_; }
  void SetDownloadFilesText(std::string text) { settings_.DownloadFilesText = std::move(text); }

 private:
  // A request that failed or that the user cancelled (no dialog then).
  void FailedRequest(DownloadStep step, const EngineHttpError& error, const std::string& url = {});
  // A checked package whose name is no plain file name fails the download
  // as a failed request does; true when one was found.
  bool RefuseUnsafePackNames(const std::vector<TComponentRecord>& components);
  void ShowProgress(std::int64_t bytes);
  bool MovePackages(const std::vector<std::string>& downloaded);

  WebUpdateSettings settings_;
  WebUpdateView& view_;
  RunState& run_;
  EngineHttp http_;
  std::int64_t finishedBytes_ = 0;  // the progress bar's tag
  std::int64_t position_ = 0;
  std::uint32_t startTick_ = 0;
};

// The existence test of a file on the update site: true when its HEAD
// succeeds. A failure sets exit code 1 in an unattended run or shows
// `showErrorBox` (the URL, CR LF LF, the client's text) otherwise. Without a
// client a temporary one is used.
bool WebFileExists(const std::string& url, EngineHttp* client, const std::function<void(const std::string&)>& showErrorBox,
                   RunState& run = Run());

// The script downloaded to `path`, checked before it becomes the run's
// script (WebScriptProblem): none when it is usable, else the error page's
// report (UnusableWebScriptReport). A file that is not there reads as empty.
std::optional<std::string> DownloadedScriptProblem(const std::string& path, const std::string& downloadErrorText);

// Header files "<name>" in the two folders name the same modification.
bool SameLastModified(const std::string& folderA, const std::string& folderB, const std::string& name);

// The engine file's four file-version words as "%d.%d.%d.%d".
std::string OwnInstallerVersion();
// Whether the script at `scriptPath` asks for a newer engine than `ownVersion`
// ([Configuration] RqInstallerVersion, default "0.0.0.0"). The wizard calls it
// only for the web update on Windows; outside an unattended run it shows the
// engine-update message through `showErrorBox` when the answer is true.
bool CheckRequiredInstallerVersion(const std::string& scriptPath, const std::string& ownVersion,
                                   const std::function<void(const std::string&)>& showErrorBox,
                                   const RunState& run = Run());

}  // namespace kv::installer
