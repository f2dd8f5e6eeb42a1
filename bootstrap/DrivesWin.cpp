/*
 * Reads this computer's drives and the remembered install drive from HKCU, and stores the drive of
 * the chosen folder back. The system-side listFixedOrNetworkDriveLetters gathers the fixed and
 * network entries and the remembered letter, then hands them to the list-building overload in
 * Drives. Registry errors are logged, not thrown.
 */
#include "DrivesWin.h"

#include <windows.h>

#include <exception>

#include "Drives.h"
#include "Win32Text.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvRegistry.h"
#include "kvWindowsUtils.h"

namespace kv::bootstrap {

std::string readLastInstallDrive(IBootstrapUi& ui) {
  try {
    // A stored value not starting with A to Z reads as no remembered drive.
    return driveLetterOf(
        kvlib::regReadString(HKEY_CURRENT_USER, kKelvoraRegistryKey, constSettingName_lastUpdateDrive, ""));
  } catch (const std::exception& e) {
    ui.logError("readLastInstallDrive > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
    return {};
  }
}

void storeLastInstallDrive(IBootstrapUi& ui, std::string_view folder) {
  try {
    const std::string letter = driveLetterOf(folder);
    // Only a folder that starts with a drive letter is remembered; any other leaves the registry
    // unchanged.
    if (!letter.empty())
      kvlib::regWriteString(HKEY_CURRENT_USER, kKelvoraRegistryKey, constSettingName_lastUpdateDrive, letter);
  } catch (const std::exception& e) {
    ui.logError("storeLastInstallDrive > " + std::string(folder) + " > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  }
}

void listFixedOrNetworkDriveLetters(TBootstrapState& state, IBootstrapUi& ui, std::string_view programPath) {
  TStrings fixed, remote;
  kvlib::ListDrivesOfType(DRIVE_FIXED, fixed);
  kvlib::ListDrivesOfType(DRIVE_REMOTE, remote);
  listFixedOrNetworkDriveLetters(state, ui, fixed, remote, programPath, readLastInstallDrive(ui));
}

void listDrives(IBootstrapUi& ui) {
  std::vector<std::pair<char, unsigned>> drives;
  const DWORD mask = GetLogicalDrives();
  // Bit i of the mask stands for drive 'A'+i; each present drive's type is read from its root,
  // such as "C:\".
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    drives.emplace_back(letter, GetDriveTypeW(root.c_str()));
  }
  ui.log(listDrivesReport(drives));
}

}  // namespace kv::bootstrap
