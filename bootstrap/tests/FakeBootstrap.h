// Fakes of the window, the web-update client and the engine process, so
// the bootstrapper's flow runs in tests without a window, a network or a
// real engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BootstrapContext.h"
#include "ScratchFolder.h"

namespace kv::bootstrap::testing {

// A fresh folder for the test (testkit's scratch folder).
class TempDir {
 public:
  TempDir() : folder_("kvboot") {}
  // The folder as a program path ending in "\".
  std::string path() const { return folder_.Slashed(); }
  std::filesystem::path fs() const { return folder_.Path(); }

 private:
  testkit::ScratchFolder folder_;
};

void writeFile(const std::string& programPath, const std::string& bytes);
std::string readFile(const std::string& programPath);
// MD5 of the bytes in upper-case hexadecimal, as installers.json gives it.
std::string md5Hex(const std::string& bytes);

class FakeUi : public TBootstrapUiBase {
 public:
  explicit FakeUi(const std::string& logFn) : TBootstrapUiBase(logFn) {}
  void log(std::string_view s, bool addToCombo = false) override;
  void processMessages() override;
  void adjustProgressBarGuiItems(std::string_view titleText, int percentage) override;
  void displayProgressBarGuiItems(bool value) override { progressVisible = value; }
  void setProgressGui(std::string_view titleText, int percentage) override;
  void showErrorBox(std::string_view text) override { boxes.emplace_back(text); }
  std::string fileVersion4Digits(std::string_view) override { return "1.2.3.4"; }

  // Whether some log entry contains the text.
  bool logged(std::string_view part) const;
  int countLogged(std::string_view part) const;

  std::vector<std::string> entries;  // every log text, error prefix included
  std::vector<std::string> memo;
  std::vector<std::pair<std::string, int>> progress;
  std::vector<std::string> boxes;
  bool progressVisible = false;
  int messagePumps = 0;
  std::function<void()> onProcessMessages;

 protected:
  void addMemoLine(std::string_view s) override { memo.emplace_back(s); }
};

class FakeWeb : public IWebUpdateClient {
 public:
  void setServerHost(std::string host) override { serverHost = std::move(host); }
  TGetInstallersAnswer getInstallers(const kvlib::THttpCommonSettings& settings, bool teszt, std::int64_t timeoutMs,
                                     const TCancelCheck& cancelled) override;
  bool downloadFile(const kvlib::THttpCommonSettings& settings, const std::string& url, const std::string& destFn,
                    std::int64_t timeoutMs, std::int64_t ceiling, const TReceiveDataEvent& progress,
                    const TCancelCheck& cancelled, std::string& errorMessage) override;

  TGetInstallersAnswer installers;
  // Called while the year list is asked for, before the answer returns.
  std::function<void()> duringGetInstallers;
  std::string serverHost;
  // Body by URL without its cache parameter; a missing URL answers 404.
  std::map<std::string, std::string> bodies;
  std::vector<std::string> requested;  // full URLs in order
  std::vector<std::int64_t> timeouts;
  std::vector<std::int64_t> ceilings;  // of the downloads, in order
  // Called with each transfer's progress handler once, halfway.
  std::function<void(const std::string& url)> beforeTransfer;
};

// A fake engine process driven step by step: each exit-code query takes the next
// step, which may first write install.dat; the last step repeats.
class FakeEngineProcess : public IEngineProcess {
 public:
  struct Step {
    std::uint32_t exitCode = kStillActive;
    std::string statusFile;  // written to install.dat when not empty
  };
  bool start(const std::string& commandLine) override;
  bool queryExitCode(std::uint32_t& code) override;
  bool isProcessRunning(const std::string& exeFn, std::string& processList) override;
  void sleepMs(int ms) override { sleptMs += ms; }
  void close() override { closed = true; }
  std::string tempFolder() override { return engineTemp; }

  std::string statusFolder;  // where install.dat is written
  std::string engineTemp;    // the engine's temporary folder (its event log)
  std::function<void()> onStart;  // after each start is recorded
  std::vector<Step> steps;
  bool startSucceeds = true;
  bool running = true;
  std::vector<std::string> commandLines;
  std::vector<std::string> runningChecks;
  int queries = 0;
  long long sleptMs = 0;
  bool closed = false;
};

// The system's side of the temporary folders as a test sets it: the running
// programs, the folders other runs claimed, and a hook at every sleep (where
// a test lets an engine end).
class FakeTempFolderSystem : public ITempFolderSystem {
 public:
  bool runningPrograms(TStrings& paths) override {
    paths = programs;
    return canList;
  }
  void claim(std::string_view folderName) override { claimed.emplace_back(folderName); }
  bool claimedByARun(std::string_view folderName) override;
  void sleepMs(int ms) override {
    sleptMs += ms;
    if (onSleep) onSleep();
  }

  TStrings programs;
  bool canList = true;
  TStrings claimed;  // by this run or, set by a test, by others
  long long sleptMs = 0;
  std::function<void()> onSleep;
};

// A whole run wired into one context with fakes: state, window, web and
// engine, and a clock (2025.06.15 noon) that moves on at every reading.
struct FakeRun {
  TempDir dir;
  TBootstrapState state;
  std::string noLog;
  FakeUi ui{noLog};
  FakeWeb web;
  FakeEngineProcess engine;
  double clock = 45823.5;
  TBootstrapContext ctx{state, ui, web, engine, dir.path() + "AppData\\temp\\", [this] { return clock += 0.0001; }};
};

}  // namespace kv::bootstrap::testing
