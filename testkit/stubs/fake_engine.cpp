// A scriptable installer engine for the bootstrapper's tests, started by it
// as "Installer.exe". It records its command line (StubRecord.h), then follows
// "<program path without .exe>.script" beside it, one command per line:
//   progress <max> <pos>     install.dat gets a progress block
//   error other <message>    an error block (otherError)
//   error locked <p1>|<p2>   an error block of locked files
//   error space              an insufficient-free-space block
//   raw <text>               install.dat gets the text and CR LF, appended
//   event <text>             a line in the engine's event log in the
//                            temporary folder, as the real engine writes it
//   sleep <ms>               waits
//   signal <name>            sets the named event (made when missing), so a
//                            test knows how far the engine is
//   wait <name>              waits until a test sets that named event (at
//                            most a minute, so a failed test leaves no engine)
//   exit <code>              ends with that code (default: 0 after the last line)
// install.dat lies where the real engine writes it: "<drive>:\KELVORA.WIN\<year>\"
// from the arguments installDrive=<drive> and /y<year>; the line
//   folder <path>            puts it elsewhere.
// The blocks come from the engine's own builders, so the bytes are the real ones.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "InstallRunLogs.h"
#include "InstallStatusFile.h"
#include "StubRecord.h"

namespace {

namespace st = kv::installer::status;

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring ProgramStem() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  const auto dot = path.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > path.find_last_of(L'\\')) path.resize(dot);
  return path;
}

// The status folder the real engine would use.
std::string StatusFolder() {
  std::string drive, year;
  std::istringstream args(Narrow(kv::stubs::ArgumentsAsTyped()));
  std::string arg;
  while (args >> arg) {
    if (arg.rfind("installDrive=", 0) == 0) drive = arg.substr(13, 1);
    if ((arg.rfind("/y", 0) == 0 || arg.rfind("/Y", 0) == 0) && arg.size() > 2) year = arg.substr(2);
  }
  if (drive.empty() || year.empty()) return {};
  return drive + ":\\KELVORA.WIN\\" + year + "\\";
}

void WriteStatus(const std::string& folder, const std::string& bytes, bool append) {
  if (folder.empty()) return;
  const std::wstring wide = Widen(folder);
  for (std::size_t i = 3; i <= wide.size(); ++i)
    if (i == wide.size() || wide[i] == L'\\') CreateDirectoryW(wide.substr(0, i).c_str(), nullptr);
  // The engine rewrites the file whole: a new file each time, like it.
  std::ofstream out(std::filesystem::path(Widen(folder + "install.dat")), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

}  // namespace

int main() {
  kv::stubs::RecordInvocation();
  std::string folder = StatusFolder();
  std::ifstream script(std::filesystem::path(ProgramStem() + L".script"), std::ios::binary);
  std::string line;
  while (std::getline(script, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (command == "folder") {
      folder = rest;
      if (!folder.empty() && folder.back() != '\\') folder += '\\';
    } else if (command == "progress") {
      long long max = 0, pos = 0;
      std::istringstream(rest) >> max >> pos;
      WriteStatus(folder, st::ProgressBlock(max, pos), false);
    } else if (command == "error") {
      std::istringstream words(rest);
      std::string kind, text;
      words >> kind;
      std::getline(words >> std::ws, text);
      if (kind == "other") {
        WriteStatus(folder, st::OtherErrorBlock(text), false);
      } else if (kind == "locked") {
        std::vector<std::string> paths;
        std::istringstream list(text);
        std::string p;
        while (std::getline(list, p, '|')) paths.push_back(p);
        WriteStatus(folder, st::LockedFilesBlock(paths), false);
      } else if (kind == "space") {
        WriteStatus(folder, st::InsufficientSpaceBlock("C", 2048LL * 1048576, 1024LL * 1048576), false);
      }
    } else if (command == "event") {
      wchar_t temp[MAX_PATH + 1] = {};
      const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
      kv::installer::LogInstallerEvent(Narrow(std::wstring(temp, n)), rest, kv::delphi::NowLocal());
    } else if (command == "raw") {
      WriteStatus(folder, rest + "\r\n", true);
    } else if (command == "sleep") {
      Sleep(static_cast<DWORD>(std::stoul(rest.empty() ? "0" : rest)));
    } else if (command == "signal" || command == "wait") {
      HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Widen(rest).c_str());
      if (event) {
        if (command == "signal")
          SetEvent(event);
        else
          WaitForSingleObject(event, 60000);
        CloseHandle(event);
      }
    } else if (command == "exit") {
      return std::stoi(rest.empty() ? "0" : rest);
    }
  }
  return kv::stubs::ToldExitCode();
}
