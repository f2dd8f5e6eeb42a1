// What the engine's journal costs a run of 3,000 small files, under Wine:
// the records of such a run (each file's temporary and the file, before
// they are made) written through the uninstall log's writer, against the
// unpacking of the same files by the package-archive reader. The goal: at
// most 0.10 of the unpacking. For comparison, the same records the way the
// engine once wrote them (the log opened, appended, flushed to the disk and
// closed for every action).
//
//   journal_bench FOLDER

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "ArchiveWriter.h"
#include "BackupWin.h"
#include "UninstallLog.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "backup.h"

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 3000;
constexpr int kRounds = 3;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Target(const fs::path& dest, int i) {
  return win::Narrow((dest / ("modul" + std::to_string(i) + ".dat")).wstring());
}

double UnpackSeconds(const std::string& archive, const fs::path& dest) {
  fs::remove_all(dest);
  fs::create_directories(dest);
  installer::TBackupFile backup(installer::WindowsBackupFileSystem());
  const auto start = Clock::now();
  if (!backup.Restore(archive, win::Narrow(dest.wstring()) + "\\")) std::exit(1);
  return Seconds(start);
}

double JournalSeconds(const fs::path& log, const fs::path& dest) {
  fs::remove(log);
  installer::UninstallLogWriter writer(installer::SystemUninstallLogFiles());
  const auto start = Clock::now();
  if (writer.Begin(win::Narrow(log.wstring()), {45688.5, "C:\\x", "Morvel Bench"}, {})) std::exit(1);
  for (int i = 0; i < kFiles; ++i) {
    const std::string target = Target(dest, i);
    if (writer.Append({installer::InstallActionKind::CopyFile, target + ".~kv"}) ||
        writer.Append({installer::InstallActionKind::CopyFile, target}))
      std::exit(1);
  }
  if (writer.Finish()) std::exit(1);
  return Seconds(start);
}

double OpenAppendFlushCloseSeconds(const fs::path& log, const fs::path& dest) {
  fs::remove(log);
  const auto start = Clock::now();
  for (int i = 0; i < kFiles; ++i) {
    const std::string line = "Copy File: " + Target(dest, i) + "\r\n";
    win::UniqueHandle file(CreateFileW(log.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.Valid() || !WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        !FlushFileBuffers(file.Get()))
      std::exit(1);
  }
  return Seconds(start);
}

using kv::bench::Median;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: journal_bench FOLDER\n");
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "journal-bench";
  fs::create_directories(folder);
  const std::string archive = win::Narrow((folder / "data1.dat").wstring());
  {
    testkit::ArchiveWriter writer(archive);
    const std::string content(1024, 'k');
    for (int i = 0; i < kFiles; ++i)
      writer.AddFile("modul" + std::to_string(i) + ".dat", content, testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6));
    writer.Finish();
  }
  const fs::path dest = folder / "dest";
  const fs::path log = folder / "uninstall.log";
  std::vector<double> unpack, journal, oldWay;
  for (int round = 0; round < kRounds; ++round) {
    unpack.push_back(UnpackSeconds(archive, dest));
    journal.push_back(JournalSeconds(log, dest));
    oldWay.push_back(OpenAppendFlushCloseSeconds(log, dest));
  }
  const double u = Median(unpack), j = Median(journal), o = Median(oldWay);
  std::printf("%d files: unpacking %.3f s, journal %.3f s (%.3f ms a file), open-append-flush-close %.3f s (%.3f ms a file)\n",
              kFiles, u, j, 1000 * j / kFiles, o, 1000 * o / kFiles);
  std::printf("journal / unpacking: %.3f (goal at most 0.10) %s\n", j / u, j / u <= 0.10 ? "MET" : "NOT MET");
  fs::remove_all(folder);
  return 0;
}
