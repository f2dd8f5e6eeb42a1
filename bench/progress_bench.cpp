// What the progress display and the transfer cost where the user waits,
// under Wine. Each figure is a ratio of two timings taken in the same run:
// the median of several rounds of each, the kinds taking turns, so that what
// else the machine does (and the local server's uneven pace) weighs on all
// alike:
//
//   progress_bench download URL FOLDER [ROUNDS [BATCH]]
//       both programs' download paths side by side against a bare
//       synchronous WinHTTP read loop (64 KiB reads) of the same URL that
//       stores what it reads in a file: the bootstrapper's (its client, its
//       progress handler and its real window) and the engine's (its client
//       on the window's thread, the copy page's bar and label, its message
//       pump). Goal for each: at least 0.9 of the bare loop's speed, at
//       most 1.3 times its CPU time (this process's, all threads). Also
//       shown, not judged: the same bare loop on a thread of the system's
//       pool, as both programs read. BATCH downloads of each kind follow
//       one another in each round (default 1)
//   progress_bench unpack FOLDER
//       the bootstrapper's unpacking of a ZIP package with its progress
//       against the same unpacking without progress (goal: at least 0.8)
//   progress_bench unpack-cancel FOLDER
//       the bootstrapper's unpacking of 20,000 small files cancelled through
//       its window's message loop: the time from the cancel to the end of
//       the unpacking, when the year ends as cancelled (goal: at most 0.5 s);
//       the removal of what it wrote, which follows, and the longest the
//       window goes without its messages meanwhile (goal: at most 0.1 s)
//   progress_bench year-list-cancel
//       the bootstrapper's year list filled from 100,000 years, and a cancel
//       during the filling: the time from the cancel to the end of the
//       filling (goal: at most 0.5 s), and the window's closing after it
//   progress_bench restore FOLDER [--size MB]
//       the engine's Restore of a package archive (default 200 MB of file
//       content) with the copy page's progress view against Restore without
//       a view (goal: at least 0.8)
//
// scripts/bench.sh builds the `bench` preset, serves the downloads from a
// local server and runs them all on one CPU (it says why). Figures say
// something only from a Release build without sanitizers.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "Application.h"
#include "BenchArchive.h"
#include "CopyPageView.h"
#include "CopyProgress.h"
#include "EngineHttp.h"
#include "Form.h"
#include "InstallActions.h"
#include "InstallSteps.h"
#include "StdControls.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "WinHttpHandle.h"
#include "WebUpdateClientWin.h"
#include "YearDownload.h"
#include "ZipArchive.h"
#include "WebUpdate.h"
#include "WebUpdateRules.h"
#include "ZipArchiveWriter.h"
#include "backup.h"
#include "uInstallerMain.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

constexpr int kRounds = 15;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "progress_bench: %s\n", what.c_str());
  std::exit(1);
}

const char* Verdict(bool met) { return met ? "MET" : "NOT MET"; }

using kv::bench::Median;

// Runs both kinds in turns and prints their median times and the ratio.
void Compare(const char* what, const char* fastName, const std::function<void()>& fast, const char* measuredName,
             const std::function<void()>& measured, double goal) {
  std::vector<double> fastTimes, measuredTimes;
  for (int i = 0; i < kRounds; ++i) {
    fastTimes.push_back(Seconds(fast));
    measuredTimes.push_back(Seconds(measured));
  }
  const double f = Median(fastTimes), m = Median(measuredTimes);
  std::printf("%s\n  %-52s %8.3f s\n  %-52s %8.3f s\n  ratio %.2f (goal: at least %.1f) %s\n", what, fastName, f,
              measuredName, m, f / m, goal, Verdict(f / m >= goal));
  std::fflush(stdout);
}

// ---- the bootstrapper's window ---------------------------------------------------

// The real client for downloads; the installer list the window asks for at
// its start comes from here, so no server of the maker is needed.
class BenchWeb : public bootstrap::IWebUpdateClient {
 public:
  void setServerHost(std::string host) override { real_.setServerHost(std::move(host)); }
  bootstrap::TGetInstallersAnswer getInstallers(const kvlib::THttpCommonSettings&, bool, std::int64_t,
                                                const bootstrap::TCancelCheck&) override {
    return {true, "http://127.0.0.1/projectSetup/api/installers.json",
            R"({"installerUrl":"installer.zip","installerMD5":"","installers":[{"year":2025,"defaultExpiration":"2099.12.31"}]})",
            ""};
  }
  bool downloadFile(const kvlib::THttpCommonSettings& settings, const std::string& url, const std::string& destFn,
                    std::int64_t timeoutMs, std::int64_t ceiling, const bootstrap::TReceiveDataEvent& progress,
                    const bootstrap::TCancelCheck& cancelled, std::string& errorMessage) override {
    return real_.downloadFile(settings, url, destFn, timeoutMs, ceiling, progress, cancelled, errorMessage);
  }

 private:
  bootstrap::TWebUpdateClientWin real_;
};

std::string SelfPath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return win::Narrow(std::wstring(path, n));
}

// A window that has just appeared is still being mapped and painted for a
// while; the figures are of one the user has been looking at.
void LetTheWindowSettle() {
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
       std::chrono::steady_clock::now() < until;) {
    forms::Application::Instance().ProcessMessages();
    Sleep(10);
  }
}

// The bootstrapper's window on its progress screen.
std::unique_ptr<bootstrap::TInstallerMainFrm> ShowBootstrapperWindow() {
  auto frm = std::make_unique<bootstrap::TInstallerMainFrm>(kvlib::TStrings{SelfPath()}, SelfPath(),
                                                            std::make_unique<BenchWeb>());
  if (!frm->FormCreate()) Fail("the bootstrapper's window did not start");
  frm->CenterOnScreen();
  frm->Show();
  frm->setProgressGui("Telepítés", 0);
  LetTheWindowSettle();
  return frm;
}

// ---- download ----------------------------------------------------------------------

// GET of the URL into the file `target`.
std::uint64_t BareWinHttpRead(const std::string& url, const fs::path& target) {
  std::wstring wide = win::Widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) Fail("bad URL " + url);
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  win::UniqueInternetHandle session(WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  win::UniqueInternetHandle connection(WinHttpConnect(session.Get(), host.c_str(), parts.nPort, 0));
  win::UniqueInternetHandle request(WinHttpOpenRequest(connection.Get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
  if (!request.Valid() || !WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.Get(), nullptr)) {
    Fail("bare request of " + url + " failed");
  }
  win::UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));

  if (!file.Valid()) Fail("cannot create " + win::Narrow(target.wstring()));
  std::vector<char> chunk(64 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    DWORD n = 0;
    if (!WinHttpReadData(request.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &n)) Fail("read failed");
    if (n == 0) break;
    DWORD written = 0;
    if (!WriteFile(file.Get(), chunk.data(), n, &written, nullptr) || written != n) Fail("write failed");
    total += n;
  }
  return total;
}

// The same loop on a thread of the system's pool, which this thread waits
// for: both programs read on such a thread, not on the window's.
struct BareWork {
  const std::string& url;
  const fs::path& target;
  win::UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

DWORD WINAPI RunBareWork(void* work) {
  auto* w = static_cast<BareWork*>(work);
  BareWinHttpRead(w->url, w->target);
  SetEvent(w->done.Get());
  return 0;
}

void BareWinHttpReadOnAPoolThread(const std::string& url, const fs::path& target) {
  BareWork work{url, target};
  if (!work.done.Valid() || !QueueUserWorkItem(RunBareWork, &work, WT_EXECUTELONGFUNCTION)) {
    Fail("cannot start the pool's work");
  }
  WaitForSingleObject(work.done.Get(), INFINITE);
}

// The CPU time of this process, all its threads (a reader thread's included).
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto value = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return value(kernel) + value(user);
}

// The engine's download as the copy page runs it: the client on the window's
// thread, its progress through the web update's handler to the copy page's
// view (bar and done label at the view's pace), the window's messages handled
// while the transfer waits.
class EngineDownload : public installer::WebUpdateView {
 public:
  EngineDownload() : form_(nullptr, "CopyPage") {
    form_.SetCaption("Fájlok másolása");
    form_.SetClientSize(500, 140);
    auto& bar = form_.Add<forms::ProgressBar>("ProgressBar");
    bar.SetBounds(16, 16, 468, 18);
    auto& percent = form_.Add<forms::Label>("Label1");
    percent.SetBounds(16, 48, 468, 18);
    auto& file = form_.Add<forms::Label>("Label2");
    file.SetBounds(16, 80, 468, 18);
    auto& done = form_.Add<forms::Label>("DownloadPackageDoneKBLabel");
    done.SetBounds(16, 112, 468, 18);
    form_.CenterOnScreen();
    form_.Show();
    LetTheWindowSettle();
    view_ = std::make_unique<installer::CopyPageView>(bar, percent, file, &done);
    installer::WebUpdateSettings settings;
    settings.TempDir = "C:\\";
    update_ = std::make_unique<installer::WebUpdate>(settings, *this);
  }

  // As the web update's package loop: the bar's range is the whole run's,
  // set once; each package shows its size at once and the bar goes on from
  // where the last one left it.
  void Begin(std::uint64_t total) { SetProgressRange(static_cast<std::int64_t>(total)); }

  void Get(const std::string& url, const fs::path& target, std::uint64_t size) {
    ShowPackage(installer::KiloBytesText(static_cast<double>(size)), installer::KiloBytesText(0));
    Pump();
    win::UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) Fail("cannot create " + win::Narrow(target.wstring()));
    try {
      update_->Http().Get(
          url,
          [&](const char* data, std::size_t n) {
            DWORD written = 0;
            if (!WriteFile(file.Get(), data, static_cast<DWORD>(n), &written, nullptr) || written != n) {
              Fail("write failed");
            }
          },
          static_cast<std::int64_t>(size));
    } catch (const std::exception& e) {
      Fail(std::string("the engine's download failed: ") + e.what());
    }
    finished_ += static_cast<std::int64_t>(size);
  }

  // As the wizard's view of the copy page.
  void ShowStatus(const std::string&) override {}
  void ShowPackage(const std::string&, const std::string& doneText) override { view_->SetDone(doneText); }
  void ShowDone(const std::string& doneText) override { view_->SetDone(doneText); }
  void ShowSpeed(const std::string&) override {}
  void SetProgressRange(std::int64_t maximum) override {
    view_->SetRange(maximum);
    view_->Show();
  }
  void SetProgressPosition(std::int64_t position) override { view_->SetPosition(finished_ + position); }
  void SetTimerOn(bool) override {}
  void Pump() override { view_->Pump(); }
  void ShowErrorDialog(const std::string&) override {}
  void ReportError(const std::string& report) override { Fail(report); }
  std::optional<bool> ComponentChecked(const std::string&) override { return true; }

 private:
  forms::Form form_;
  std::unique_ptr<installer::CopyPageView> view_;
  std::unique_ptr<installer::WebUpdate> update_;
  // The packages before this one, as the web update counts them.
  std::int64_t finished_ = 0;
};

// Each round runs every kind `batch` times in a row into files of their own
// (made anew, as the programs' downloads are; the last round's are removed
// before the batch), the kinds taking turns. Time is each download's, its
// median; CPU time is each batch's, its mean per download: the system counts
// it in ticks of 10 ms, a good part of one small download's.
int Download(const std::string& url, const fs::path& folder, int rounds, int batch) {
  fs::create_directories(folder);
  auto frm = ShowBootstrapperWindow();
  EngineDownload engine;
  const std::uint64_t size = BareWinHttpRead(url, folder / L"probe.dat");
  engine.Begin(size * static_cast<std::uint64_t>(rounds * batch));

  struct Kind {
    Kind(const char* n, std::wstring f, std::function<void(const fs::path&)> r)
        : name(n), file(std::move(f)), run(std::move(r)) {}
    const char* name;
    std::wstring file;
    std::function<void(const fs::path&)> run;
    std::vector<double> walls;
    double cpu = 0;
  };
  std::vector<Kind> kinds;
  kinds.emplace_back("bare synchronous WinHTTP loop (64 KiB reads) into a file", L"bare",
                     [&](const fs::path& target) { BareWinHttpRead(url, target); });
  kinds.emplace_back("bootstrapper: its client, progress handler and window", L"bootstrapper",
                     [&](const fs::path& target) {
                       if (!bootstrap::downloadTheFile(frm->Context(), url, win::Narrow(target.wstring()),
                                                                  bootstrap::kYearFileCeiling)) {
                         Fail("the bootstrapper's download failed");
                       }
                     });
  kinds.emplace_back("engine: its client, the copy page's progress, its pump", L"engine",
                     [&](const fs::path& target) { engine.Get(url, target, size); });
  kinds.emplace_back("the bare loop on a thread of the system's pool (not judged)", L"pool",
                     [&](const fs::path& target) { BareWinHttpReadOnAPoolThread(url, target); });
  const auto target = [&](const Kind& kind, int i) { return folder / (kind.file + std::to_wstring(i) + L".dat"); };
  const auto removeBatch = [&](const Kind& kind) {
    for (int i = 0; i < batch; ++i) {
      std::error_code ignored;
      fs::remove(target(kind, i), ignored);
    }
  };
  for (int round = 0; round < rounds; ++round) {
    for (Kind& kind : kinds) {
      removeBatch(kind);
      const double cpu = ProcessCpuSeconds();
      for (int i = 0; i < batch; ++i) kind.walls.push_back(Seconds([&] { kind.run(target(kind, i)); }));
      kind.cpu += ProcessCpuSeconds() - cpu;
    }
  }
  const int downloads = rounds * batch;
  std::printf("Download of %.1f MB, %d times each (time: median, CPU: mean)\n", static_cast<double>(size) / (1 << 20),
              downloads);
  const double bareWall = Median(kinds[0].walls), bareCpu = kinds[0].cpu / downloads;
  std::printf("  %-60s %7.3f s  CPU %7.3f s\n", kinds[0].name, bareWall, bareCpu);
  for (std::size_t k = 1; k < kinds.size(); ++k) {
    const double wall = Median(kinds[k].walls), cpu = kinds[k].cpu / downloads;
    const double speed = bareWall / wall, cpuRatio = bareCpu > 0 ? cpu / bareCpu : 0;
    std::printf("  %-60s %7.3f s  CPU %7.3f s\n    speed %.2f of the bare loop", kinds[k].name, wall, cpu, speed);
    if (k + 1 == kinds.size()) {
      std::printf(", CPU %.2fx\n", cpuRatio);
      continue;
    }
    const bool met = speed >= 0.9 && cpuRatio <= 1.3;
    std::printf(" (goal: at least 0.9), CPU %.2fx (goal: at most 1.3x): %s\n", cpuRatio, Verdict(met));
  }
  std::fflush(stdout);
  for (const Kind& kind : kinds) removeBatch(kind);
  return 0;
}

// ---- unpack -------------------------------------------------------------------------

// A package as the installer's: the engine (packs somewhat), its script and
// a few data files; about 12 MB packed.
std::string MakePackage() {
  bench::ContentSource source(7);
  std::vector<zip::ZipWriterEntry> entries;
  entries.push_back({"Installer.exe", source.Next(6 << 20)});
  entries.push_back({"setup.inf", source.Next(64 << 10)});
  for (int i = 0; i < 6; ++i) entries.push_back({"data" + std::to_string(i) + ".bin", source.Next(3 << 20)});
  return zip::WriteZip(entries);
}

int Unpack(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path zipPath = folder / L"package.zip";
  {
    const std::string bytes = MakePackage();
    FILE* out = _wfopen(zipPath.c_str(), L"wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) Fail("cannot write the package");
    std::fclose(out);
    std::printf("ZIP package: %.1f MB\n", static_cast<double>(bytes.size()) / (1 << 20));
  }
  auto frm = ShowBootstrapperWindow();
  const fs::path bare = folder / L"bare", shown = folder / L"shown";
  fs::create_directories(bare);
  fs::create_directories(shown);
  Compare(
      "ZIP unpack", "without progress",
      [&] { zip::ZipArchive::OpenFile(zipPath).ExtractAll(bare); }, "bootstrapper: with its progress and window",
      [&] {
        bootstrap::unpackPackage(frm->Context(), win::Narrow(zipPath.wstring()), win::Narrow(shown.wstring()));
      },
      0.8);
  return 0;
}

// ---- unpack-cancel ------------------------------------------------------------------

// The cancel picture while a package of many small files unpacks: from the
// moment the window's message loop takes the cancel (a timer stands for the
// click) to the end of the unpacking, when the year ends as cancelled (goal:
// at most half a second); then the removal of what it had written, which
// follows the year's end: how long it takes, and the longest stretch the
// window goes without its messages meanwhile (goal: at most 0.1 s).
bootstrap::TBootstrapState* cancelState = nullptr;
std::chrono::steady_clock::time_point cancelledAt;
std::chrono::steady_clock::time_point lastAnswer;
double longestWithoutAnswer = 0;

void CALLBACK CancelNow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  cancelState->fAllInstallationAborted = true;
  cancelledAt = std::chrono::steady_clock::now();
}

// A timer message stands for anything the user asks of the window.
void CALLBACK WindowAnswers(HWND, UINT, UINT_PTR, DWORD) {
  const auto now = std::chrono::steady_clock::now();
  longestWithoutAnswer = std::max(longestWithoutAnswer, std::chrono::duration<double>(now - lastAnswer).count());
  lastAnswer = now;
}

int UnpackCancel(const fs::path& folder) {
  constexpr int kCancelRounds = 5;
  constexpr double kGoalSeconds = 0.5;
  constexpr double kAnswerGoalSeconds = 0.1;
  fs::create_directories(folder);
  const fs::path zipPath = folder / L"many.zip";
  {
    std::vector<zip::ZipWriterEntry> entries;
    for (int i = 0; i < 20000; ++i) entries.push_back({"data/f" + std::to_string(i) + ".txt", std::string(1000, 'x')});
    const std::string bytes = zip::WriteZip(entries);
    FILE* out = _wfopen(zipPath.c_str(), L"wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) Fail("cannot write the package");
    std::fclose(out);
  }
  auto frm = ShowBootstrapperWindow();
  bootstrap::TBootstrapContext& ctx = frm->Context();
  cancelState = &ctx.state;
  std::vector<double> times, removals, made;
  double longestGap = 0;
  for (int round = 0; round < kCancelRounds; ++round) {
    const fs::path target = folder / ("round" + std::to_string(round));
    ctx.state.fAllInstallationAborted = false;
    // A second into the unpacking, which takes minutes here.
    SetTimer(nullptr, 0, 1000, CancelNow);
    if (bootstrap::unpackPackage(ctx, win::Narrow(zipPath.wstring()), win::Narrow(target.wstring())))
      Fail("the unpacking ended before the cancel");
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count());
    made.push_back(static_cast<double>(ctx.state.fUnpackedToRemove.size()));
    longestWithoutAnswer = 0;
    lastAnswer = std::chrono::steady_clock::now();
    const UINT_PTR answers = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, WindowAnswers);
    removals.push_back(Seconds([&] { bootstrap::removeCancelledUnpacking(ctx); }));
    WindowAnswers(nullptr, 0, 0, 0);
    KillTimer(nullptr, answers);
    longestGap = std::max(longestGap, longestWithoutAnswer);
    if (fs::exists(target)) Fail("what the cancelled unpacking wrote stayed in " + win::Narrow(target.wstring()));
  }
  ctx.state.fAllInstallationAborted = false;
  const double median = Median(times), longest = *std::max_element(times.begin(), times.end());
  std::printf("ZIP unpack of 20,000 files cancelled after a second (%.0f files and folders written, median)\n"
              "  from the cancel to the end of the unpacking (the year ends as cancelled): median %.3f s, longest "
              "%.3f s (goal: at most %.1f s) %s\n"
              "  then the removal of what it wrote: median %.3f s, the window without its messages at most %.3f s "
              "(goal: at most %.1f s) %s\n",
              Median(made), median, longest, kGoalSeconds, Verdict(longest <= kGoalSeconds), Median(removals),
              longestGap, kAnswerGoalSeconds, Verdict(longestGap <= kAnswerGoalSeconds));
  std::fflush(stdout);
  return 0;
}

// ---- year-list-cancel ---------------------------------------------------------------

// The year list of the main screen filled from a list of 100,000 years, as a
// server could send: the whole filling (shown), and a cancel halfway through
// it, from the moment the window's message loop takes it to the end of the
// filling (goal: at most half a second); the program then ends, and the
// window's closing with the years it holds is shown.
int YearListCancel() {
  constexpr int kYears = 100000;
  constexpr int kCancelRounds = 5;
  constexpr double kGoalSeconds = 0.5;
  auto frm = ShowBootstrapperWindow();
  bootstrap::TBootstrapState& state = frm->State();
  state.years.clear();
  for (int i = 0; i < kYears; ++i) state.years.add(std::to_string(100000 + i), i % 7 == 0);
  state.fAllInstallationAborted = false;
  const double whole = Seconds([&] {
    if (!frm->InstallSettings().FillYears()) Fail("the filling ended without a cancel");
  });
  cancelState = &state;
  std::vector<double> times;
  for (int round = 0; round < kCancelRounds; ++round) {
    state.fAllInstallationAborted = false;
    SetTimer(nullptr, 0, static_cast<UINT>(whole * 500), CancelNow);
    if (frm->InstallSettings().FillYears()) Fail("the filling ended before the cancel");
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count());
  }
  // A cancel while the list fills ends the program: the window goes with
  // the years it holds.
  const double closing = Seconds([&] { frm.reset(); });
  const double median = Median(times), longest = *std::max_element(times.begin(), times.end());
  std::printf("Year list of %d years filled: %.3f s\n  cancelled halfway, from the cancel to the end of the "
              "filling: median %.3f s, longest %.3f s (goal: at most %.1f s) %s; the window closed after it in "
              "%.3f s\n",
              kYears, whole, median, longest, kGoalSeconds, Verdict(longest <= kGoalSeconds), closing);
  std::fflush(stdout);
  return 0;
}

// ---- restore ------------------------------------------------------------------------

// The copy page's progress as the wizard forwards it to its view.
class CopyPageProgress : public installer::CopyProgress {
 public:
  explicit CopyPageProgress(installer::CopyPageView& view) : view_(view) {}
  void ShowPercent(const std::string& text) override { view_.SetPercent(text); }
  void ShowFile(const std::string& text) override { view_.SetFile(text); }
  void ProcessMessages() override { view_.Pump(); }

 protected:
  void Changed() override {
    view_.SetRange(Max());
    view_.SetPosition(Position());
  }

 private:
  installer::CopyPageView& view_;
};

int Restore(const fs::path& folder, std::uint64_t sizeMb) {
  fs::create_directories(folder);
  const std::string archive = win::Narrow((folder / L"data1.dat").wstring());
  const bench::ArchiveInfo info = bench::MakeArchive(archive, sizeMb << 20);
  std::printf("Package archive: %d files, %.1f MB of content, %.1f MB packed\n", info.files,
              static_cast<double>(info.contentBytes) / (1 << 20), static_cast<double>(info.packedBytes) / (1 << 20));

  const std::string dest = win::Narrow((folder / L"dest").wstring());
  std::vector<installer::TFileRecord> files;
  for (std::size_t i = 0; i < info.names.size(); ++i) {
    installer::TFileRecord record;
    record.Index = static_cast<std::int32_t>(i + 1);
    record.SourceFile = info.names[i];
    record.TargetFile = dest + info.names[i].substr(info.names[i].rfind('\\'));
    record.Flags = installer::ffNeedsUpdate;
    files.push_back(record);
  }
  const std::string installDat = win::Narrow((folder / L"install.dat").wstring());

  forms::Form form(nullptr, "CopyPage");
  form.SetCaption("Fájlok másolása");
  form.SetClientSize(500, 140);
  auto& bar = form.Add<forms::ProgressBar>("ProgressBar");
  bar.SetBounds(16, 16, 468, 18);
  auto& percent = form.Add<forms::Label>("Label1");
  percent.SetBounds(16, 48, 468, 18);
  auto& file = form.Add<forms::Label>("Label2");
  file.SetBounds(16, 80, 468, 18);
  form.CenterOnScreen();
  form.Show();
  LetTheWindowSettle();
  installer::CopyPageView view(bar, percent, file, nullptr);
  CopyPageProgress shownProgress(view);
  installer::CopyProgress noView;

  auto restore = [&](installer::CopyProgress& progress) {
    installer::TBackupFile backup;
    installer::InstallActionList actions;
    installer::PackageUnpacker unpacker(backup, files, actions, progress, installDat);
    progress.Reset(100);
    if (!backup.Restore(archive, "")) Fail("Restore failed");
  };
  Compare(
      "Restore", "without a view", [&] { restore(noView); }, "with the copy page's progress view",
      [&] { restore(shownProgress); }, 0.8);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "download" && argc >= 4 && argc <= 6) {
    return Download(argv[2], fs::path(win::Widen(argv[3])), argc >= 5 ? std::atoi(argv[4]) : kRounds,
                    argc == 6 ? std::max(1, std::atoi(argv[5])) : 1);
  }
  if (what == "unpack" && argc == 3) return Unpack(fs::path(win::Widen(argv[2])));
  if (what == "unpack-cancel" && argc == 3) return UnpackCancel(fs::path(win::Widen(argv[2])));
  if (what == "year-list-cancel" && argc == 2) return YearListCancel();
  if (what == "restore" && (argc == 3 || argc == 5)) {
    const std::uint64_t sizeMb = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 200;
    return Restore(fs::path(win::Widen(argv[2])), sizeMb);
  }
  std::fprintf(stderr,
               "usage: progress_bench download URL FOLDER [ROUNDS [BATCH]] | unpack FOLDER | unpack-cancel FOLDER | "
               "year-list-cancel | restore FOLDER [--size MB]\n");
  return 2;
}
