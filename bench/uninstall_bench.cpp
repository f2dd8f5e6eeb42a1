// How the engine's uninstall grows with its log, under Wine: the same 500
// files recorded in one block and in 200 blocks (a machine updated 200
// times; about 100,000 lines), each log undone by the real uninstall on the
// real file system with the protected folders this machine has. The figure
// is the ratio of the two timings (goal: at most 2), with the longest time
// the window would have gone without its messages being pumped. And how
// close the one-block uninstall keeps to the platform's floor: against a
// bare loop deleting the same files and folders (goal: within 3x), with the
// time until its progress bar first moved (its preparation included).
//
//   uninstall_bench FOLDER
//
// scripts/bench.sh builds the `bench` preset and runs it.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "CopyProgress.h"
#include "TestFiles.h"
#include "UninstallLog.h"
#include "Win32Text.h"

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 500;
constexpr int kBlocks = 200;
constexpr int kRounds = 3;

// Counts the pumps and remembers the longest stretch without one.
class PumpWatch : public installer::CopyProgress {
 public:
  void ProcessMessages() override {
    const auto now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  double LongestGapMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }
  double FirstMoveMs() const { return std::chrono::duration<double, std::milli>(firstMove_ - start_).count(); }

 protected:
  void Changed() override {
    if (Position() > 0 && firstMove_ == Clock::time_point{}) firstMove_ = Clock::now();
  }

 private:
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
  Clock::time_point firstMove_{};
  Clock::duration longest_{};
};

struct Timing {
  double ms = 0;
  double longestGapMs = 0;
  double firstMoveMs = 0;
  std::size_t lines = 0;
};

// The files and folders of one installation, made again.
std::vector<fs::path> MakeFiles(const fs::path& files) {
  fs::create_directories(files);
  std::vector<fs::path> made;
  for (int i = 0; i < kFiles; ++i) {
    std::wstring name = L"modul";
    name.append(std::to_wstring(i)).append(L".dll");
    made.push_back(files / name);
    testkit::WriteBytes(made.back(), "x");
  }
  return made;
}

// Makes the files again, writes a log of `blocks` blocks that each record
// all of them, and times reading and undoing it.
Timing UndoOnce(const fs::path& folder, int blocks, const installer::UninstallScope& scope) {
  const fs::path files = folder / "Kelvora" / "2025";
  // Appended piece by piece: GCC 12 takes a literal put before a number's
  // text for an overlapping copy.
  std::string block;
  for (const fs::path& made : {folder / "Kelvora", files}) {
    block.append("Make Dir: ").append(win::Narrow(made.wstring())).append("\r\n");
  }
  for (const fs::path& file : MakeFiles(files)) {
    block.append("Copy File: ").append(win::Narrow(file.wstring())).append("\r\n");
  }
  std::string log;
  for (int b = 0; b < blocks; ++b) {
    log.append("[").append(std::to_string(45000 + b)).append(".5]\r\n");
    log.append("Installation Started: 2025.01.31 12:00:00\r\nSource: C:\\x\r\nTitle: Morvel Bench\r\n");
    log.append(block);
  }
  const fs::path logPath = files / "uninstall.log";
  testkit::WriteBytes(logPath, log);

  Timing timing;
  timing.lines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  PumpWatch progress;
  const auto start = Clock::now();
  installer::UninstallActionList actions;
  installer::ReadUninstallLog(actions, win::Narrow(logPath.wstring()));
  const installer::UninstallOutcome outcome = installer::UninstallApplication(
      actions, win::Narrow(logPath.wstring()), scope, installer::SystemUninstall(), progress);
  timing.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  timing.longestGapMs = progress.LongestGapMs();
  timing.firstMoveMs = progress.FirstMoveMs();
  if (!outcome.Failures.empty() || fs::exists(files)) {
    std::fprintf(stderr, "the uninstall left %zu things behind\n", outcome.Failures.size());
    std::exit(1);
  }
  return timing;
}

// The platform's floor: the same files and folders (and a log beside them)
// deleted by a bare loop of the system's calls.
double BareDeleteOnce(const fs::path& folder) {
  const fs::path files = folder / "Kelvora" / "2025";
  const std::vector<fs::path> made = MakeFiles(files);
  testkit::WriteBytes(files / "uninstall.log", "x");
  const auto start = Clock::now();
  for (const fs::path& file : made) DeleteFileW(file.wstring().c_str());
  DeleteFileW((files / "uninstall.log").wstring().c_str());
  RemoveDirectoryW(files.wstring().c_str());
  RemoveDirectoryW((folder / "Kelvora").wstring().c_str());
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (fs::exists(folder / "Kelvora")) {
    std::fprintf(stderr, "the bare loop left files behind\n");
    std::exit(1);
  }
  return ms;
}

using kv::bench::Median;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uninstall_bench FOLDER\n");
    return 2;
  }
  const fs::path folder(win::Widen(argv[1]));
  installer::UninstallScope scope;
  scope.ProtectedFolders = installer::ShellKnownFolders();
  std::vector<double> one, many, bare, firstMove;
  double longestGap = 0;
  std::size_t lines = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Interleaved, so that the machine's moods fall on both alike.
    bare.push_back(BareDeleteOnce(folder));
    const Timing single = UndoOnce(folder, 1, scope);
    one.push_back(single.ms);
    firstMove.push_back(single.firstMoveMs);
    const Timing timing = UndoOnce(folder, kBlocks, scope);
    many.push_back(timing.ms);
    longestGap = std::max(longestGap, timing.longestGapMs);
    lines = timing.lines;
  }
  const double ratio = Median(many) / Median(one);
  std::printf("Uninstall of %d files in one block: %.0f ms; in %d blocks (%zu lines): %.0f ms\n", kFiles, Median(one),
              kBlocks, lines, Median(many));
  std::printf("  ratio %.2f (goal at most 2): %s; longest stretch without pumping messages: %.0f ms\n", ratio,
              ratio <= 2.0 ? "MET" : "NOT MET", longestGap);
  const double floorRatio = Median(one) / Median(bare);
  std::printf("Uninstall of %d files in one block against a bare delete loop of the same files: %.0f ms vs %.0f ms\n",
              kFiles, Median(one), Median(bare));
  std::printf("  ratio %.2f (goal at most 3): %s; the bar first moved after %.1f ms\n", floorRatio,
              floorRatio <= 3.0 ? "MET" : "NOT MET", Median(firstMove));
  return 0;
}
