#include "WebUpdate.h"

#include <windows.h>

#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileCopy.h"
#include "FileMd5.h"
#include "FileVersionRecord.h"
#include "InstallRunLogs.h"
#include "SystemErrors.h"
#include "TextLines.h"
#include "TransferRules.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

bool FileExistsW(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileW8(const std::string& path) { return DeleteFileW(win::Widen(path).c_str()) != 0; }

// A file created for writing; the failure to create it is not a request
// failure and goes to the engine's error handler.
win::UniqueFileHandle CreateForWriting(const std::string& path) {
  win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Create, path, GetLastError()));
  }
  return file;
}

EngineHttp::BodySink WriteTo(HANDLE file, const std::string& path) {
  return [file, path](const char* data, std::size_t size) {
    DWORD written = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
      // A short write without an error is a full disk.
      const DWORD code = GetLastError();
      throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Write, path, code != 0 ? code : ERROR_DISK_FULL));
    }
  };
}

std::vector<std::string> LoadLinesIfExists(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return {};
  return text::SplitLines(bytes);
}

std::uint32_t SystemTickCount() { return GetTickCount(); }

// The most bytes a package's download may bring: its size in the script, or
// the server's HEAD length when the script has none.
std::int64_t PackageCeiling(const TComponentRecord& c) {
  if (c.PackSize >= 0) return c.PackSize;
  return c.DownloadedSize >= 0 ? c.DownloadedSize : -1;
}

// What a failed download wrote is of no use and must not fill the
// temporary folder.
void RemovePartial(const std::string& path) {
  if (DeleteFileW8(path)) return;
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) LogInstallerEvent("Could not delete " + path + ": " + win::ErrorText(code));
}

}  // namespace

std::optional<std::string> DownloadedScriptProblem(const std::string& path, const std::string& downloadErrorText) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  const std::optional<std::string> problem = WebScriptProblem(bytes);
  if (!problem) return std::nullopt;
  return UnusableWebScriptReport(downloadErrorText, *problem);
}

bool SameLastModified(const std::string& folderA, const std::string& folderB, const std::string& name) {
  return SameLastModified(LoadLinesIfExists(IncludeTrailingChar(folderA, '\\') + name),
                          LoadLinesIfExists(IncludeTrailingChar(folderB, '\\') + name));
}

bool WebFileExists(const std::string& url, EngineHttp* client,
                   const std::function<void(const std::string&)>& showErrorBox, RunState& run) {
  EngineHttp temporary;
  EngineHttp& http = client ? *client : temporary;
  try {
    http.Head(url);
    return true;
  } catch (const std::exception& e) {
    // The user who cancelled needs no box to learn it.
    const bool cancelled = dynamic_cast<const EngineHttpCancelled*>(&e) != nullptr;
    if (cancelled) LogInstallerEvent(std::string("Download cancelled: ") + e.what());
    if (run.SilentMode) {
      run.SetExitCodeFailed();
    } else if (showErrorBox && !cancelled) {
      showErrorBox(url + "\r\n\n" + e.what());
    }
    return false;
  }
}

std::string OwnInstallerVersion() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  const TVersionRecord record = GetFileVersionRecord(win::Narrow(std::wstring_view(buffer, n)));
  return delphi::Format("%d.%d.%d.%d", {record.FileMajor, record.FileMinor, record.FileRelease, record.FileBuild},
                        delphi::HungarianFormatSettings());
}

bool CheckRequiredInstallerVersion(const std::string& scriptPath, const std::string& ownVersion,
                                   const std::function<void(const std::string&)>& showErrorBox, const RunState& run) {
  std::string required;
  {
    TExtIniFile script(scriptPath);
    required = script.ReadString("Configuration", "RqInstallerVersion", kDefaultRequiredInstallerVersion);
  }
  if (!InstallerOlderThanRequired(ownVersion, required)) return false;
  if (!run.SilentMode && showErrorBox) showErrorBox(kInstallerUpdateRequiredText);
  return true;
}

WebUpdateSettings MakeWebUpdateSettings(const WizardSetup& setup, std::string downloadFilesText,
                                        EngineProxySettings proxy) {
  WebUpdateSettings settings;
  settings.TempDir = TempDir();
  settings.PackageFolder = setup.packageFolder;
  settings.DownloadErrorText = setup.downloadErrorText;
  settings.ChecksumErrorText = setup.checksumErrorText;
  settings.DownloadFilesText = std::move(downloadFilesText);
  settings.Proxy = std::move(proxy);
  return settings;
}

WebUpdate::WebUpdate(WebUpdateSettings settings, WebUpdateView& view, RunState& run)
    : settings_(std::move(settings)), view_(view), run_(run) {
  if (!settings_.TickCount) settings_.TickCount = SystemTickCount;
  http_.SetProxy(settings_.Proxy);
  // Every transfer of the client moves the progress, whatever the request.
  http_.OnWork([this](std::int64_t bytes) { ShowProgress(bytes); });
  // The window keeps painting while a request waits for the server.
  http_.OnWait([this] { view_.Pump(); });
}

void WebUpdate::ShowProgress(std::int64_t bytes) {
  position_ = finishedBytes_ + bytes;
  view_.SetProgressPosition(position_);
  view_.ShowDone(KiloBytesText(static_cast<double>(bytes)));
  view_.Pump();
}

void WebUpdate::ShowHttpClientProgress(std::int64_t received) {
  view_.SetProgressPosition(finishedBytes_ + received);
  view_.ShowDone(KiloBytesText(static_cast<double>(received)));
}

void WebUpdate::TimerTick() {
  view_.ShowSpeed(AverageSpeedText(position_, settings_.TickCount() - startTick_));
  view_.Pump();
}

void WebUpdate::FailedRequest(DownloadStep step, const EngineHttpError& error, const std::string& url) {
  const DownloadErrorTexts texts = MakeDownloadErrorTexts(step, settings_.DownloadErrorText, error.what(), url);
  // The user who cancelled needs no dialog to learn it; the error page
  // still says that the download did not end.
  const bool cancelled = dynamic_cast<const EngineHttpCancelled*>(&error) != nullptr;
  if (cancelled) LogInstallerEvent(std::string("Download cancelled: ") + error.what());
  if (run_.SilentMode) {
    run_.SetExitCodeFailed();
  } else if (!cancelled) {
    view_.ShowErrorDialog(texts.Dialog);
  }
  view_.ReportError(texts.Report);
}

bool WebUpdate::DownloadInfoFile(const std::string& baseUrl, std::string& path) {
  ForceFolder(settings_.TempDir);
  path = settings_.TempDir + "download.inf";
  DeleteFileW8(path);
  const std::string url = WebFileUrl(baseUrl, "download.inf");
  bool ok = true;
  {
    win::UniqueFileHandle file = CreateForWriting(path);
    try {
      LogInstallerEvent("Download start: " + url);
      // A script is text: a body past any script's size is not one.
      http_.Get(url, WriteTo(file.Get(), path), net::kDocumentCeiling);
      LogInstallerEvent("Download done: " + url);
    } catch (const EngineHttpError& e) {
      FailedRequest(DownloadStep::Script, e);
      ok = false;
    }
  }
  // An empty or partial script must not become the run's script.
  if (!ok) DeleteFileW8(path);
  return ok;
}

bool WebUpdate::RefuseUnsafePackNames(const std::vector<TComponentRecord>& components) {
  for (const TComponentRecord& c : components) {
    if (view_.ComponentChecked(c.Name) != std::optional<bool>(true) || SafePackName(c.PackName)) continue;
    const std::string report = UnsafePackNameReport(settings_.DownloadErrorText, c.PackName);
    if (run_.SilentMode) {
      run_.SetExitCodeFailed();
    } else {
      view_.ShowErrorDialog(report);
    }
    view_.ReportError(report);
    return true;
  }
  return false;
}

bool WebUpdate::CheckPackagesOnServer(const std::string& baseUrl, std::vector<TComponentRecord>& components) {
  // The script came from the update site: its names are checked before any
  // request or file is made from them.
  if (RefuseUnsafePackNames(components)) return false;
  for (TComponentRecord& c : components) {
    if (view_.ComponentChecked(c.Name) != std::optional<bool>(true)) continue;
    view_.ShowStatus(settings_.DownloadFilesText);
    view_.ShowPackage(KiloBytesText(0), KiloBytesText(0));
    view_.Pump();
    const std::string url = WebFileUrl(baseUrl, c.PackName + ".dat");
    try {
      LogInstallerEvent("Download header start:");
      const EngineHttpResponse response = http_.Head(url);
      c.DownloadedSize = response.ContentLength;
      LogInstallerEvent("Download header done:");
    } catch (const EngineHttpError& e) {
      FailedRequest(DownloadStep::PackageHeader, e, url);
      return false;
    }
  }
  for (TComponentRecord& c : components) {
    if (view_.ComponentChecked(c.Name) != std::optional<bool>(true)) continue;
    const std::string present = IncludeTrailingChar(settings_.PackageFolder, '\\') + c.PackName + ".dat";
    if (SameLastModified(settings_.PackageFolder, settings_.TempDir, c.PackName + ".dat.inf") &&
        FileExistsW(present) && SameHexDigest(FileMd5Text(present), c.PackMD5Checksum)) {
      c.Download = false;
    }
    if (c.DownloadedSize != c.PackSize) {
      view_.ReportError(SizeMismatchReport(c.PackName, c.PackSize, c.DownloadedSize));
      return false;
    }
  }
  return true;
}

bool WebUpdate::DownloadPackages(const std::string& baseUrl, std::vector<TComponentRecord>& components) {
  bool result = true;
  bool moveAllowed = true;
  if (RefuseUnsafePackNames(components)) return false;
  view_.ShowStatus(settings_.DownloadFilesText);
  view_.Pump();
  std::int64_t total = 0;
  for (TComponentRecord& c : components) {
    if (const std::optional<bool> checked = view_.ComponentChecked(c.Name)) c.Checked = *checked;
    if (c.Checked && c.Download) total = AddSizes(total, c.PackSize);
  }
  finishedBytes_ = 0;
  position_ = 0;
  view_.SetProgressRange(total);
  std::vector<std::string> downloaded;

  view_.SetTimerOn(true);
  startTick_ = settings_.TickCount();
  try {
    for (TComponentRecord& c : components) {
      if (view_.ComponentChecked(c.Name) != std::optional<bool>(true) || !c.Download) continue;
      const std::string temp = settings_.TempDir + c.PackName + ".dat";
      DeleteFileW8(temp);
      view_.ShowStatus(settings_.DownloadFilesText + " ( " + c.Name + " )");
      view_.ShowPackage(KiloBytesText(static_cast<double>(c.PackSize)), KiloBytesText(0));
      view_.Pump();
      const std::string url = WebFileUrl(baseUrl, c.PackName + ".dat");
      try {
        win::UniqueFileHandle file = CreateForWriting(temp);
        LogInstallerEvent("Download start: " + url);
        // The package is as long as the script says (and the server's HEAD
        // said): a byte more ends the transfer.
        http_.Get(url, WriteTo(file.Get(), temp), PackageCeiling(c));
        LogInstallerEvent("Download done:" + url);
        finishedBytes_ = position_;
      } catch (const EngineHttpError& e) {
        result = false;
        moveAllowed = false;
        RemovePartial(temp);
        FailedRequest(DownloadStep::Package, e);
        break;
      }
      // A package that fails its digest is corrupt or not the one the script
      // names: installing it would put wrong files on the machine, so it
      // stays in the temporary folder and the run fails.
      if (!SameHexDigest(FileMd5Text(temp), c.PackMD5Checksum)) {
        if (run_.SilentMode) {
          run_.SetExitCodeFailed();
        } else {
          view_.ShowErrorDialog(settings_.ChecksumErrorText);
        }
        view_.ReportError(ChecksumReport(settings_.ChecksumErrorText, c.PackName + ".dat"));
        RemovePartial(temp);
        result = false;
        moveAllowed = false;
        break;
      }
      downloaded.push_back(temp);
    }
  } catch (...) {
    view_.SetTimerOn(false);
    throw;
  }
  view_.SetTimerOn(false);
  if (moveAllowed && !MovePackages(downloaded)) result = false;
  return result;
}

bool WebUpdate::MovePackages(const std::vector<std::string>& downloaded) {
  ForceFolder(settings_.PackageFolder);
  for (const std::string& source : downloaded) {
    const std::string target = IncludeTrailingChar(settings_.PackageFolder, '\\') + std::string(FileNameOf(source, "\\/:"));
    // Placed beside the old package and checked, then swapped in: a full
    // disk leaves the old package whole, never a cut one, and says why.
    if (const auto failure = files::CopyFileChecked(source, target, files::SystemFileCopy())) {
      view_.ReportError(PackageNotMovedReport(settings_.DownloadErrorText, source, target) + "\r\n" +
                        failure->Message);
      return false;
    }
    DeleteFileW8(source);
  }
  return true;
}

}  // namespace kv::installer
