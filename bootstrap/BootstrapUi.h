// What the bootstrapper's logic needs from its window: the daily log (with the
// optional progress-memo line), message processing during long work, the
// progress display and the error box. The window implements it; tests use a
// fake that records every call (FakeBootstrap.h).
#pragma once

#include <string>
#include <string_view>

#include "BootstrapState.h"

namespace kv::bootstrap {

// The prefix of error entries in the daily log.
inline constexpr std::string_view kErrorPrefix = "   ERROR   > ";

// "<program folder>Log\kelvoraInstaller_<yyyymmdd>.log".
std::string dailyLogFileName(std::string_view programFolder, std::string_view yyyymmdd);

// Appends one error entry to the daily log without a window: the start that
// failed before the window could log, or a failure nothing else caught.
// Swallows every error of the write.
void logErrorOutsideWindow(const std::string& logFn, std::string_view s);

class IBootstrapUi {
 public:
  virtual ~IBootstrapUi() = default;
  virtual void log(std::string_view s, bool addToCombo = false) = 0;
  virtual void logError(std::string_view s, bool addToCombo = false) = 0;
  virtual void processMessages() = 0;
  virtual void adjustProgressBarGuiItems(std::string_view titleText, int percentage) = 0;
  virtual void displayProgressBarGuiItems(bool value) = 0;
  virtual void setProgressGui(std::string_view titleText, int percentage) = 0;
  // A modal error box with an OK button.
  virtual void showErrorBox(std::string_view text) = 0;
  // The file's version "a.b.c.d", empty without a version resource.
  virtual std::string fileVersion4Digits(std::string_view fn) = 0;
};

// log/logError over the daily log file; the window adds the memo line,
// message processing and the controls.
class TBootstrapUiBase : public IBootstrapUi {
 public:
  explicit TBootstrapUiBase(const std::string& logFn) : logFn_(logFn) {}
  void log(std::string_view s, bool addToCombo = false) override;
  void logError(std::string_view s, bool addToCombo = false) override;

 protected:
  virtual void addMemoLine(std::string_view s) = 0;

 private:
  const std::string& logFn_;  // fLogFn of the state: empty means no log
};

// The error reaches the log (and memo), and a box only when boxes are allowed.
void displayErrorDialogIfEnabled(const TBootstrapState& state, IBootstrapUi& ui, std::string_view s);

// "<prefix><fn> >>>    last modify = "<date>"   -   fileVersion = "<version>"".
void logFileVersionInfo(IBootstrapUi& ui, std::string_view prefix, std::string_view fn);

// Percentage of a transfer or unpacking: 100 x part / whole, halves to even;
// 0 when the whole is not positive.
int percentOf(long double part, long double whole);

}  // namespace kv::bootstrap
