// The wizard's shell around its pages, as decisions without a window: the
// script section of each page, the year replacement in page texts, when the
// finish page ends an unattended run, and the programs a finished run starts.
#pragma once

#include <functional>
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
// of the main program.
std::vector<FinishedRunStart> FinishedRunStarts(const FinishedRunInputs& in);

}  // namespace kv::installer
