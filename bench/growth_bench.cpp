// How the work grows with what a server sends: each case runs at a size and
// at a tenth of it, and the larger run should take at most twice its tenth
// scaled by ten (a straight line, with room for caches and allocators).
//   - the engine reading a download.inf of N components (the script reader:
//     load, the numbered list, eight keys per component), and the web
//     update's verdict on each of N components;
//   - the bootstrapper reading an installer list of N years;
//   - the bootstrapper unpacking a package of N small files, listing them
//     for erasing and erasing them.
// Usage: growth_bench <work folder>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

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

bool Report(const char* what, int n, double small, double large) {
  const bool met = large <= 2.0 * 10.0 * small;
  std::printf("%-44s %7d: %8.3f s  %7d: %8.3f s  per item %.2f us / %.2f us  %s\n", what, n / 10, small, n, large,
              1e6 * small / (n / 10), 1e6 * large / n, met ? "MET" : "NOT MET");
  return met;
}

bool Case(const char* what, int n, const std::function<void(int)>& prepare, const std::function<void(int)>& work) {
  const double small = Time(prepare, work, n / 10);
  const double large = Time(prepare, work, n);
  return Report(what, n, small, large);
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
    for (int i = 0; i < n; ++i) entries.push_back({"f" + std::to_string(i) + ".txt", std::string(100, 'x')});
    WriteFile(zipPath, kv::zip::WriteZip(entries));
    fs::remove_all(folder);
  };
  auto unpackListErase = [&](int) {
    auto archive = kv::zip::ZipArchive::OpenFile(zipPath);
    archive.ExtractAll(folder, kv::zip::ZipExtractOptions{});
    TBootstrapState state;
    QuietUi ui;
    state.fTempFileNames.push_back(zipPath.string() + ".kept");  // an entry that is no file
    kv::bootstrap::listFilesForErasing(state, folder.string() + "/");
    kv::bootstrap::eraseTempFiles(state, ui);
    sink += static_cast<long long>(state.fTempFileNames.size());
    if (fs::exists(folder) && !fs::is_empty(folder)) std::fprintf(stderr, "the year's files were not erased\n");
  };
  allMet &= Case("installer.zip: unpacked, listed, erased", 20000, makeZip, unpackListErase);
#ifdef _WIN32
  // The reference: the same number of new files made by a bare loop of the
  // system's calls. Under Wine, making a file that does not exist yet looks
  // through the whole folder for a name that differs only in case, so this
  // loop itself grows faster than a straight line there.
  auto bareFiles = [&](int n) {
    fs::create_directories(folder);
    for (int i = 0; i < n; ++i) {
      const std::wstring name = (folder / ("f" + std::to_string(i) + ".txt")).wstring();
      const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, "x", 1, &written, nullptr);
        CloseHandle(file);
      }
    }
  };
  Case("reference: bare CreateFileW loop, new files", 20000, [&](int) { fs::remove_all(folder); }, bareFiles);
  fs::remove_all(folder);
#endif

  fs::remove_all(work);
  std::printf("(%lld)\n", sink);
  return allMet ? 0 : 1;
}
