/*
 * Carries out the stub behaviour declared in StubRecord.h using only the stub's own module path,
 * its command line, two environment variables and marker files beside the program. ProgramStem
 * gives the base for every sibling file name, so a stub copied under another name reads and writes
 * files named after that copy. Nothing is cached: each call looks up the path, environment and
 * files again, so a test may create or delete a marker while the stub runs.
 */
#include "StubRecord.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace kv::stubs {
namespace {

std::wstring ProgramPath() {
  // 32768 wide characters is the longest path Windows allows; the string is then shrunk to the
  // length GetModuleFileNameW reports.
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// The program path without its ".exe".
std::wstring ProgramStem() {
  std::wstring path = ProgramPath();
  const auto dot = path.find_last_of(L'.');
  const auto slash = path.find_last_of(L'\\');
  // The dot counts only when it follows the last backslash: "C:\a.b\stub" keeps its name whole,
  // while "C:\t\stub.exe" becomes "C:\t\stub".
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
  return path;
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD n = GetEnvironmentVariableW(name, value, 32768);
  // A result of 0 (variable missing or empty) or of 32768 or more (buffer too small) both yield an
  // empty string.
  return n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

// Skips the program part: a quoted name up to its closing quote, else up to the first blank. Then
// it drops the blanks after it, so "\"C:\x y\s.exe\"  /a b" gives "/a b".
std::wstring ArgumentsAsTyped() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

void RecordInvocation() {
  std::wstring log = Environment(L"KV_STUB_LOG");
  if (log.empty()) log = ProgramStem() + L".args.log";
  const std::wstring program = ProgramPath();
  // Only the file name after the last backslash is logged, so lines from different folders look
  // alike.
  const std::string line = Utf8(program.substr(program.find_last_of(L'\\') + 1)) + "\t" +
                           Utf8(ArgumentsAsTyped()) + "\r\n";
  // Several stubs may record into one file: append with one write each.
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

int ToldExitCode() {
  HANDLE file = CreateFileW((ProgramStem() + L".exitcode").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char text[32] = {};
    DWORD read = 0;
    // At most 31 bytes are read, so the buffer keeps its terminating zero. Text that is not a
    // number makes atoi return 0.
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    return std::atoi(text);
  }
  const std::wstring value = Environment(L"KV_STUB_EXIT_CODE");
  // The exit-code file takes priority over the environment variable.
  return value.empty() ? 0 : std::atoi(Utf8(value).c_str());
}

bool ToldToHoldStop() {
  return GetFileAttributesW((ProgramStem() + L".holdstop").c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WaitWhileHeld() {
  const std::wstring hold = ProgramStem() + L".hold";
  while (GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(20);
}

}  // namespace kv::stubs
