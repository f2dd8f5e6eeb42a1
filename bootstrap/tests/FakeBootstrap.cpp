/*
 * Implements the test fakes and three file helpers. The helpers read, write and hash whole files
 * by program path. The window fake records log lines, progress updates and message pumps. The web
 * fake serves bodies from a map and records each request's URL, timeout and size ceiling. The
 * engine fake replays scripted exit-code steps, and the temp-folder fake matches claimed folder
 * names. Function hooks let a test act at set points: during the installer list query, before each
 * transfer, after each engine start and at each message pump.
 */
#include "FakeBootstrap.h"

#include <fstream>
#include <sstream>

#include "TextEncoding.h"
#include "TransferRules.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvMd5Hash.h"

namespace kv::bootstrap::testing {

void writeFile(const std::string& programPath, const std::string& bytes) {
  auto p = kvlib::fsPath(programPath);
  // Parent folders are created first so a test can write into a fresh nested path in one call;
  // trunc replaces any earlier content.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& programPath) {
  std::ifstream in(kvlib::fsPath(programPath), std::ios::binary);
  // Reads to end of stream; a missing file leaves the stream failed and yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string md5Hex(const std::string& bytes) {
  kvlib::TkvMD5Hash md5;
  std::istringstream in(bytes);
  md5.getHash(in);
  return md5.asHex();
}

void FakeUi::log(std::string_view s, bool addToCombo) {
  entries.emplace_back(s);
  // The text is kept in entries before the base class gets its own handling of the line.
  TBootstrapUiBase::log(s, addToCombo);
}

void FakeUi::processMessages() {
  ++messagePumps;
  if (onProcessMessages) onProcessMessages();
}

void FakeUi::adjustProgressBarGuiItems(std::string_view titleText, int percentage) {
  // Only recorded: unlike setProgressGui, this neither marks the bar visible nor pumps messages.
  progress.emplace_back(std::string(titleText), percentage);
}

void FakeUi::setProgressGui(std::string_view titleText, int percentage) {
  progress.emplace_back(std::string(titleText), percentage);
  progressVisible = true;
  // Pumping here means messagePumps and a test's onProcessMessages hook also run on every progress
  // update.
  processMessages();
}

bool FakeUi::logged(std::string_view part) const { return countLogged(part) > 0; }

int FakeUi::countLogged(std::string_view part) const {
  int n = 0;
  for (const auto& e : entries)
    if (e.find(part) != std::string::npos) ++n;
  return n;
}

TGetInstallersAnswer FakeWeb::getInstallers(const kvlib::THttpCommonSettings&, bool, std::int64_t timeoutMs,
                                            const TCancelCheck&) {
  timeouts.push_back(timeoutMs);
  if (duringGetInstallers) duringGetInstallers();
  return installers;
}

bool FakeWeb::downloadFile(const kvlib::THttpCommonSettings&, const std::string& url, const std::string& destFn,
                           std::int64_t timeoutMs, std::int64_t ceiling, const TReceiveDataEvent& progress,
                           const TCancelCheck&, std::string& errorMessage) {
  requested.push_back(url);
  timeouts.push_back(timeoutMs);
  ceilings.push_back(ceiling);
  if (beforeTransfer) beforeTransfer(url);
  // The query part is cut off, so ".../a.dat?x=1" is looked up as ".../a.dat".
  const std::string key = url.substr(0, url.find('?'));
  auto it = bodies.find(key);
  if (it == bodies.end()) {
    errorMessage = "\r\nstatus 404";
    return false;
  }
  bool abort = false;
  const auto total = static_cast<std::int64_t>(it->second.size());
  // The size is checked before any progress call, so an oversized body fails without writing the
  // destination file.
  if (total > ceiling) {
    errorMessage = "\r\n" + net::AnnouncedTooMuchText(total, ceiling);
    return false;
  }
  // Progress comes at half and then at full; a handler that sets abort at the halfway call stops
  // the transfer before the file is written.
  if (progress) progress(total, total / 2, abort);
  if (abort) {
    errorMessage = "\r\naborted";
    return false;
  }
  if (progress) progress(total, total, abort);
  writeFile(destFn, it->second);
  return true;
}

bool FakeEngineProcess::start(const std::string& commandLine) {
  commandLines.push_back(commandLine);
  if (onStart) onStart();
  return startSucceeds;
}

bool FakeEngineProcess::queryExitCode(std::uint32_t& code) {
  if (steps.empty()) {
    // With no steps scripted the process reports itself as running on every query.
    code = kStillActive;
    return true;
  }
  // The index clamps to the last step: with two steps, queries 0, 1, 2, 3 use steps 0, 1, 1, 1.
  const Step& step = steps[std::min<std::size_t>(static_cast<std::size_t>(queries), steps.size() - 1)];
  ++queries;
  // install.dat is written before the exit code is returned, so a caller reading it after this
  // query sees the new content.
  if (!step.statusFile.empty() && !statusFolder.empty()) writeFile(statusFolder + "install.dat", step.statusFile);
  code = step.exitCode;
  return true;
}

bool FakeEngineProcess::isProcessRunning(const std::string& exeFn, std::string& processList) {
  runningChecks.push_back(exeFn);
  // When not running, the list names a different program, so a search for exeFn in it finds
  // nothing.
  processList = running ? exeFn : "C:\\windows\\system32\\services.exe";
  return running;
}

bool FakeTempFolderSystem::claimedByARun(std::string_view folderName) {
  for (const auto& name : claimed)
    if (text::AsciiUpper(name) == text::AsciiUpper(folderName)) return true;
  return false;
}

}  // namespace kv::bootstrap::testing
