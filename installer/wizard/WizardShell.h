// The wizard's shell around its pages, as decisions without a window: the
// script section of each page, the year replacement in page texts, when the
// finish page ends an unattended run, and the programs a finished run starts.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::installer {

// The script section that holds a page's keys (Title, Description, ...);
// empty for a page without one (Question1) or an index past the pages.
std::string PageSection(int page, bool uninstallMode);

// The page text for another program year: at the first occurrence of the
// script's year, four characters give way to the selected year's text.
std::string ReplaceProgramYear(const std::string& text, const std::string& scriptYear,
                               const std::string& selectedYear);

// The finish page of an unattended run closes the wizard when
// "skipFinishScreen=" is empty or "true" after trimming.
bool FinishScreenSkipped(const std::string& skipFinishScreenParam);

// The busy panel's hold on Back, Next and Cancel while a page's network step
// runs: it takes their enabled states and gives them back only to the page
// that lent them. When another page became current meanwhile (the error page
// above all), that page's own states stand and nothing is put back.
class BusyButtonStates {
 public:
  using States = std::array<bool, 3>;  // Back, Next, Cancel
  void Take(int page, const States& enabled);
  // The states to put back on `currentPage`; none when it is not the page
  // that took them, or when nothing was taken.
  std::optional<States> Release(int currentPage);

 private:
  int page_ = -1;
  States states_{};
};

// A program path as a command line names it: quoted when it holds a blank,
// so that "C:\KV TEST\velt.exe" never starts "C:\KV.exe".
std::string QuotedProgramPath(const std::string& path);

// One program a finished run may start: its command line and the file that
// must exist for it to start (empty: it starts when the command is not blank).
struct FinishedRunStart {
  std::string commandLine;
  std::string requiredFile;
  bool needsNonBlankCommand = false;
  bool allowed = true;  // logged either way; started only when allowed
};

struct FinishedRunInputs {
  std::string destination;       // the destination edit box
  std::string installExeTarget;  // from the plan of the run
  std::string runAfterCommand;   // from the plan of the run
  std::string installModeParam;
  std::function<std::string(const std::string&)> expand;  // variable expansion
};

// In their order: the installed program's set-up, the database settings tool,
// the command to run afterwards and, without "installMode=", the hot update
// of the main program. Program paths are quoted when they hold a blank; the
// command to run afterwards is the script's own command line, taken as it is.
std::vector<FinishedRunStart> FinishedRunStarts(const FinishedRunInputs& in);

}  // namespace kv::installer
