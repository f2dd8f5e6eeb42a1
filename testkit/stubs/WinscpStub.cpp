// The command-line file-transfer program of the bootstrapper's administrator
// mode, for tests (and for any program started with a script file): it
// records how it was started (StubRecord.h), copies the file named by its
// /script= argument to "<program path without .exe>.script.log" beside
// itself, and exits with the code it was told.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "StubRecord.h"

namespace {

std::wstring ScriptArgument(const std::wstring& args) {
  const std::wstring key = L"/script=";
  const std::size_t at = args.find(key);
  if (at == std::wstring::npos) return {};
  std::size_t start = at + key.size();
  if (start < args.size() && args[start] == L'"') {
    const std::size_t end = args.find(L'"', start + 1);
    return args.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
  }
  const std::size_t end = args.find(L' ', start);
  return args.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

std::wstring OwnPathWithoutExe() {
  wchar_t buffer[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  std::wstring path(buffer);
  const std::size_t dot = path.rfind(L'.');
  if (dot != std::wstring::npos && dot > path.find_last_of(L"\\/")) path.erase(dot);
  return path;
}

}  // namespace

int main() {
  kv::stubs::RecordInvocation();
  const std::wstring script = ScriptArgument(kv::stubs::ArgumentsAsTyped());
  if (!script.empty()) {
    std::ifstream in(script.c_str(), std::ios::binary);
    std::ofstream out((OwnPathWithoutExe() + L".script.log").c_str(), std::ios::binary | std::ios::app);
    out << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return kv::stubs::ToldExitCode();
}
