/*
 * Carries out the shell's decisions. PageSection reads the page table, and in uninstall mode it
 * prefers a row's uninstall section. ReplaceProgramYear and FinishScreenSkipped work on script
 * texts and parameters. BusyButtonStates keeps the button states from Take until a single Release.
 * FinishedRunStarts builds the programs to start, in a fixed order, and gates the hot update on
 * "installMode=" being blank.
 */
#include "WizardShell.h"

#include "TextEncoding.h"
#include "WizardPages.h"

namespace kv::installer {

std::string PageSection(int page, bool uninstallMode) {
  if (page < 0 || page >= kWizardPageCount) return {};
  const WizardPageRow& row = kWizardPages[page];
  // A row without an uninstall section falls back to its normal section, and a null section
  // becomes an empty string.
  const char* section = uninstallMode && row.uninstallSection ? row.uninstallSection : row.section;
  return section ? section : std::string();
}

std::string ReplaceProgramYear(const std::string& text, const std::string& scriptYear,
                               const std::string& selectedYear) {
  if (scriptYear.empty()) return text;
  const size_t at = text.find(scriptYear);
  if (at == std::string::npos) return text;
  std::string result = text;
  // Exactly four characters are cut, whatever the script year's length. For example,
  // "velt2012.exe" with script year "2012" and selected year "2013" becomes "velt2013.exe".
  result.erase(at, 4);
  result.insert(at, selectedYear);
  return result;
}

bool FinishScreenSkipped(const std::string& skipFinishScreenParam) {
  const std::string value = text::Trim(skipFinishScreenParam);
  return value.empty() || value == "true";
}

void BusyButtonStates::Take(int page, const States& enabled) {
  page_ = page;
  states_ = enabled;
}

std::optional<BusyButtonStates::States> BusyButtonStates::Release(int currentPage) {
  const int page = page_;
  // The hold is cleared on every call, so a second Release returns nothing.
  page_ = -1;
  if (page < 0 || page != currentPage) return std::nullopt;
  return states_;
}

std::string QuotedProgramPath(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::vector<FinishedRunStart> FinishedRunStarts(const FinishedRunInputs& in) {
  std::vector<FinishedRunStart> starts;
  starts.push_back({QuotedProgramPath(in.installExeTarget), in.installExeTarget, false, true});

  std::string folder = in.destination;
  // The folder argument always ends in one backslash, so "C:\KV" becomes "C:\KV\".
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  const std::string settingsTool = in.destination + "\\firebird\\installer\\FirebirdSettings.exe";
  starts.push_back({QuotedProgramPath(settingsTool) + " funcname=install fbver=\"fb40\" prgdestpath=\"" + folder + "\"",
                    settingsTool, false, true});

  // This start has no required file and needs a non-blank command; the command goes in unquoted.
  starts.push_back({in.runAfterCommand, std::string(), true, true});

  // The main program updates itself only when a person installed it; a run
  // started by the bootstrapper ("installMode=") leaves it alone.
  const std::string program = in.destination + in.expand("\\velt$varProgramYear$.exe");
  starts.push_back({QuotedProgramPath(program) + " HOTUPDATE", program, false, text::IsBlank(in.installModeParam)});
  return starts;
}

}  // namespace kv::installer
