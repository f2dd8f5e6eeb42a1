// The install flow behind the Start button: the network-drive question, the
// year loop with one result line per year, the erasing of temporary files and
// the layout of the finished screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BootstrapContext.h"

namespace kv::bootstrap {

inline constexpr std::string_view kNoYearSelected =
    "Nem választott ki egyetlen évet sem, ezért nem történik programtelepítés.";

// The confirmation text for a network drive caption such as "Z:\".
std::string networkDriveQuestion(std::string_view driveCaption);

// The Start flow up to the finished screen: false when it ended before the
// year loop (no year ticked, network drive not confirmed). `confirm` shows a
// Yes/No question and answers true for Yes.
bool startInstallFlow(TBootstrapContext& ctx, std::string_view driveCaption,
                      const std::function<bool(std::string_view)>& confirm);

// The report of the temporary entries left over after the flow; logged by
// the caller after the finished screen.
void reportRemainingTempFiles(TBootstrapContext& ctx);

// The exit code of an unattended run from its result lines ("MORVEL <year>=
// SUCCESS" or "=FAIL"): 0 only when at least one year ran and none failed,
// so a calling script can tell a failed installation.
int unattendedExitCode(const TStrings& installResults);

void doAllInstallAndUpdateProcess(TBootstrapContext& ctx);

// Erases the listed files, then the listed (empty) folders.
void eraseTempFiles(TBootstrapState& state, IBootstrapUi& ui);

struct TFinishedItem {
  std::string caption;  // "MORVEL 2024  "
  bool success = false;
  int left = 0;
  int top = 0;
  int colIndex = 0;
};

struct TFinishedLayout {
  std::string titleText;  // replaces the title only when nothing was processed
  int itemWidth = 150;
  int itemHeight = 0;
  int fontSizeReducer = 0;
  int gap = 8;
  int rows = 1;
  std::vector<TFinishedItem> items;
};

inline constexpr std::string_view kNothingInstalled = "Egyik Kelvora program sem települt vagy frissült";

// Sorts the results and places one label per line under the title.
TFinishedLayout finishedLayout(TStrings& results, int titleTop, int titleHeight, int finishButtonTop,
                               int clientWidth);

}  // namespace kv::bootstrap
