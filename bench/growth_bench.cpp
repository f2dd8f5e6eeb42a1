// How the work grows with what a server sends: each case runs at a size and
// at a tenth of it, three times each (the median counts), and the larger
// should take at most 14 times its tenth (a straight line grows 10 times;
// the rest is room for caches and allocators).
//   - the engine reading a download.inf of N components (the script reader:
//     load, the numbered list, eight keys per component), and the web
//     update's verdict on each of N components;
//   - the bootstrapper reading an installer list of N years;
//   - the bootstrapper unpacking a package of N small files, listing them
//     for erasing and erasing them. Its verdict is the native run's: under
//     Wine making a file and looking for one that no longer exists go
//     through the whole folder, so there the run prints each step beside
//     bare loops of the system's calls making and deleting as many files,
//     and how much each grew.
// Usage: growth_bench <work folder>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "BenchStats.h"
#include "BootstrapUi.h"
#include "ExtIniFiles.h"
#include "InstallFlow.h"
#include "InstallerList.h"
#include "WebUpdateComponents.h"
#include "YearDownload.h"
#include "ZipArchive.h"
#include "ZipArchiveWriter.h"

namespace {

namespace fs = std::filesystem;
using kv::bootstrap::TBootstrapState;

class QuietUi : public kv::bootstrap::TBootstrapUiBase {
 public:
  QuietUi() : TBootstrapUiBase(noLog_) {}
  void processMessages() override {}
  void adjustProgressBarGuiItems(std::string_view, int) override {}
  void displayProgressBarGuiItems(bool) override {}
  void setProgressGui(std::string_view, int) override {}
  void showErrorBox(std::string_view) override {}
  std::string fileVersion4Digits(std::string_view) override { return {}; }

 protected:
  void addMemoLine(std::string_view) override {}

 private:
  std::string noLog_;
};

class NothingInstalled : public kv::installer::ComponentFileProbe {
 public:
  bool FileExists(const std::string&) const override { return false; }
  std::string Md5Text(const std::string&) const override { return {}; }
  std::int32_t FileTimeStamp(const std::string&) const override { return 0; }
  kv::installer::TVersionRecord VersionRecord(const std::string&) const override { return {}; }
};

// Seconds of one run of `work` at size n; `prepare` (not timed) first.
double Time(const std::function<void(int)>& prepare, const std::function<void(int)>& work, int n) {
  prepare(n);
  const auto start = std::chrono::steady_clock::now();
  work(n);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr int kRepeats = 3;
// At most this many times the tenth's time: ten for the tenfold work, and
// room for caches and allocators.
constexpr double kGrowthGoal = 14.0;

using kv::bench::Median;

struct Growth {
  double small = 0;  // seconds at a tenth of the size
  double large = 0;  // seconds at the size
  bool Met() const { return large <= kGrowthGoal * small; }
};

// The median of three runs at each size, the sizes taking turns.
Growth Measure(int n, const std::function<void(int)>& prepare, const std::function<void(int)>& work) {
  std::vector<double> small, large;
  for (int i = 0; i < kRepeats; ++i) {
    small.push_back(Time(prepare, work, n / 10));
    large.push_back(Time(prepare, work, n));
  }
  return {Median(small), Median(large)};
}

// One line: both timings and the larger run against its tenth x 10; the
// verdict when `verdict` is given.
void Print(const char* what, int n, const Growth& g, const char* verdict) {
  std::printf("%-44s %7d: %8.3f s  %7d: %8.3f s  per item %.2f us / %.2f us  grew %.1fx%s%s\n", what, n / 10, g.small,
              n, g.large, 1e6 * g.small / (n / 10), 1e6 * g.large / n, g.small > 0 ? g.large / g.small : 0.0,
              verdict ? "  " : "", verdict ? verdict : "");
}

bool Case(const char* what, int n, const std::function<void(int)>& prepare, const std::function<void(int)>& work) {
  const Growth g = Measure(n, prepare, work);
  Print(what, n, g, g.Met() ? "MET" : "NOT MET");
  return g.Met();
}

std::string FileName(int i) {
  std::string name = "f";
  name += std::to_string(i);
  name += ".txt";
  return name;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: growth_bench <work folder>\n");
    return 2;
  }
  const fs::path work = fs::absolute(argv[1]);
  fs::remove_all(work);
  fs::create_directories(work);
  bool allMet = true;

  // The engine's script: [Components] with N numbered components.
  const fs::path script = work / "download.inf";
  auto writeScript = [&](int n) {
    std::string text = "[Components]\r\nCount=" + std::to_string(n) + "\r\n";
    for (int i = 1; i <= n; ++i) {
      const std::string k = "Component" + std::to_string(i);
      text += k + ".Name=Komponens " + std::to_string(i) + "\r\n" + k + ".PackName=pack" + std::to_string(i) +
              "\r\n" + k + ".Size=12345\r\n" + k + ".PackSize=2345\r\n" + k + ".Checked=1\r\n" + k +
              ".Enabled=1\r\n" + k + ".AlwaysUpdate=0\r\n" + k + ".PackMD5Checksum=0123456789ABCDEF0123456789ABCDEF\r\n";
    }
    WriteFile(script, text);
  };
  long long sink = 0;
  auto readScript = [&](int) {
    const kv::installer::TExtIniFile ini(script.string(), false);
    for (const int i : ini.NumberedEntries("Components", "Component", 1)) {
      const std::string k = "Component" + std::to_string(i) + ".";
      for (const char* key : {"Name", "PackName", "PackMD5Checksum"})
        sink += static_cast<long long>(ini.ReadString("Components", k + key, "").size());
      for (const char* key : {"Size", "PackSize"}) sink += ini.ReadInt64("Components", k + key, 0);
      for (const char* key : {"Checked", "Enabled", "AlwaysUpdate"}) sink += ini.ReadBool("Components", k + key, false);
    }
  };
  allMet &= Case("download.inf: components read", 10000, writeScript, readScript);
  allMet &= Case("download.inf: components read", 100000, writeScript, readScript);

  // The web update's verdict on each component, one file each, none of them
  // installed yet.
  auto writeWebScript = [&](int n) {
    std::string text = "[Files]\r\nCount=" + std::to_string(n) + "\r\n";
    for (int i = 1; i <= n; ++i) {
      const std::string k = "File" + std::to_string(i) + ".";
      text += k + "CompID=" + std::to_string(i) + "\r\n" + k + "TargetFile=C:\\P\\f" + std::to_string(i) +
              ".dat\r\n" + k + "FileSize=100\r\n" + k + "FileTime=0\r\n" + k + "FileUpdateRule=0\r\n" + k +
              "MD5HashInfo=0123456789ABCDEF0123456789ABCDEF\r\n";
    }
    WriteFile(script, text);
  };
  NothingInstalled nothing;
  auto checkComponents = [&](int n) {
    const kv::installer::TExtIniFile ini(script.string(), false);
    const kv::installer::ComponentUpdateCheck check = kv::installer::ComponentUpdateChecksWith(nothing)(ini);
    for (int i = 1; i <= n; ++i) sink += check(i).NeedsUpdate;
  };
  allMet &= Case("download.inf: components checked (web update)", 100000, writeWebScript, checkComponents);

  // The bootstrapper's installer list of N years, read into the year list.
  std::string json;
  auto makeList = [&](int n) {
    json = R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[)";
    for (int year = 1; year <= n; ++year)
      json += std::string(year > 1 ? "," : "") + R"({"year":)" + std::to_string(year) +
              R"(,"defaultExpiration":"2001.01.01","files":"a.dat;b.dat"})";
    json += "]}";
  };
  auto readList = [&](int) {
    TBootstrapState state;
    QuietUi ui;
    kv::bootstrap::fillInstallerSettingsByJsonStr(state, ui, json, "20250615");
    sink += state.years.count();
  };
  allMet &= Case("installers.json: years read", 100000, makeList, readList);

  // A package of N small files: unpacked, listed for erasing, erased.
  const fs::path zipPath = work / "installer.zip";
  const fs::path folder = work / "year";
  auto makeZip = [&](int n) {
    std::vector<kv::zip::ZipWriterEntry> entries;
    for (int i = 0; i < n; ++i) entries.push_back({FileName(i), std::string(100, 'x')});
    WriteFile(zipPath, kv::zip::WriteZip(entries));
    fs::remove_all(folder);
  };
  // Seconds of each step of the last run.
  double unpackS = 0, listS = 0, eraseS = 0;
  auto unpackListErase = [&](int) {
    const auto t0 = std::chrono::steady_clock::now();
    auto archive = kv::zip::ZipArchive::OpenFile(zipPath);
    archive.ExtractAll(folder, kv::zip::ZipExtractOptions{});
    const auto t1 = std::chrono::steady_clock::now();
    TBootstrapState state;
    QuietUi ui;
    state.fTempFileNames.push_back(zipPath.string() + ".kept");  // an entry that is no file
    kv::bootstrap::listFilesForErasing(state, folder.string() + "/");
    const auto t2 = std::chrono::steady_clock::now();
    kv::bootstrap::eraseTempFiles(state, ui);
    const auto t3 = std::chrono::steady_clock::now();
    unpackS = std::chrono::duration<double>(t1 - t0).count();
    listS = std::chrono::duration<double>(t2 - t1).count();
    eraseS = std::chrono::duration<double>(t3 - t2).count();
    sink += static_cast<long long>(state.fTempFileNames.size());
    if (fs::exists(folder) && !fs::is_empty(folder)) std::fprintf(stderr, "the year's files were not erased\n");
  };
#ifndef _WIN32
  constexpr int kZipEntries = 20000;
#else
  // Under Wine each new file costs a look through its folder: half the
  // files keep three runs of each size within minutes.
  constexpr int kZipEntries = 10000;
#endif
  const char* const zipWhat = "installer.zip: unpacked, listed, erased";
#ifndef _WIN32
  allMet &= Case(zipWhat, kZipEntries, makeZip, unpackListErase);
#else
  // Under Wine, making a file that does not exist yet looks through the whole
  // folder for a name that differs only in case, so a bare loop of the
  // system's calls making as many new files (the same names, one folder)
  // grows faster than a straight line by itself, and so does any unpacking of
  // this package; so does a look for a name just deleted. Each step is
  // printed with bare loops of the system's calls beside it, each the median
  // of three runs, so a verdict that fails here is read against what Wine's
  // own calls do.
  struct Times {
    std::vector<double> small, large;
    void Add(bool isLarge, double seconds) { (isLarge ? large : small).push_back(seconds); }
    Growth Median() const { return {::Median(small), ::Median(large)}; }
  };
  Times ours, unpack, list, erase, bareMake, bareDelete;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    for (const bool large : {false, true}) {
      const int n = large ? kZipEntries : kZipEntries / 10;
      ours.Add(large, Time(makeZip, unpackListErase, n));
      unpack.Add(large, unpackS);
      list.Add(large, listS);
      erase.Add(large, eraseS);
      // The reference: the same files made, then deleted, by bare loops of
      // the system's calls in the same folder.
      fs::remove_all(folder);
      fs::create_directories(folder);
      std::vector<std::wstring> names;
      for (int i = 0; i < n; ++i) names.push_back((folder / FileName(i)).wstring());
      const auto t0 = std::chrono::steady_clock::now();
      for (const std::wstring& name : names) {
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
          ::WriteFile(file, "x", 1, &written, nullptr);
          CloseHandle(file);
        }
      }
      const auto t1 = std::chrono::steady_clock::now();
      // As the erasing does: each file deleted, then looked for, so that one
      // that stayed is named. Under Wine the look for a name that no longer
      // exists goes through the folder, as making a new file does.
      for (const std::wstring& name : names) {
        DeleteFileW(name.c_str());
        if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) std::fprintf(stderr, "a file stayed\n");
      }
      const auto t2 = std::chrono::steady_clock::now();
      bareMake.Add(large, std::chrono::duration<double>(t1 - t0).count());
      bareDelete.Add(large, std::chrono::duration<double>(t2 - t1).count());
    }
  }
  fs::remove_all(folder);
  const Growth g = ours.Median(), make = bareMake.Median(), del = bareDelete.Median();
  Print(zipWhat, kZipEntries, g, g.Met() ? "MET" : "NOT MET (under Wine; Wine's bare loops below)");
  Print("  of it: unpacking", kZipEntries, unpack.Median(), nullptr);
  Print("  of it: listing for erasing", kZipEntries, list.Median(), nullptr);
  Print("  of it: erasing", kZipEntries, erase.Median(), nullptr);
  Print("  bare loop: CreateFileW, the same new files", kZipEntries, make, make.Met() ? "MET" : "NOT MET");
  Print("  bare loop: DeleteFileW, then is it gone", kZipEntries, del, del.Met() ? "MET" : "NOT MET");
  if (!g.Met()) {
    std::printf("  NOT MET under Wine: the package grew %.1fx where Wine's own calls grew %.1fx (making) and %.1fx\n"
                "  (deleting, looking) in bare loops over the same files.\n",
                g.large / g.small, make.large / make.small, del.large / del.small);
  }
  allMet &= g.Met();
#endif
  fs::remove_all(work);
  std::printf("(%lld)\n", sink);
  return allMet ? 0 : 1;
}
