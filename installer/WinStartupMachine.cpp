/*
 * Answers the wizard's startup queries on Windows. Each call goes straight to the drive API, the
 * file system or the current user's registry, and nothing is cached between calls.
 */
#include "WinStartupMachine.h"

#include <windows.h>

#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FileList.h"
#include "InstallerScripts.h"
#include "ProxySettings.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

constexpr const char* kKelvoraKey = "Software\\Kelvora";

}  // namespace

unsigned WinStartupMachine::DriveType(const std::string& root) const {
  return GetDriveTypeW(win::Widen(root).c_str());
}

bool WinStartupMachine::FileExists(const std::string& path) const { return LocalFileExists(path); }

// A missing file, or an open or read failure, gives an empty list. Any other exception still
// propagates.
std::vector<std::string> WinStartupMachine::ReadLines(const std::string& path) const {
  std::string bytes;
  std::vector<std::string> lines;
  try {
    if (!ReadFileBytes(path, bytes)) return lines;
  } catch (const FileOpenError&) {
    return lines;
  }
  // The uninstall log is in code page 1250, or in UTF-8 after a byte-order mark.
  return text::SplitLines(text::Cp1250OrMarkedUtf8ToUtf8(bytes));
}

// False when the key cannot be opened for reading or the value is missing; any non-zero DWORD
// counts as set.
bool WinStartupMachine::TestFlag() const {
  win::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kKelvoraKey, KEY_READ) != ERROR_SUCCESS) return false;
  const auto value = win::ReadDwordValue(key, L"setup.teszt");
  return value && *value != 0;
}

std::optional<std::string> WinStartupMachine::RegistryPathString(const std::string& spec) const {
  const RegistryValue value = ReadRegistryPathValue(spec);
  // A value of any other kind, or no value at all, gives nullopt rather than converted text.
  if (value.kind != RegistryValue::Kind::String) return std::nullopt;
  return value.text;
}

double WinStartupMachine::Now() const { return delphi::NowLocal(); }

EngineProxySettings WinStartupMachine::ProxySettings() const { return ReadEngineProxySettings(false); }

}  // namespace kv::installer
