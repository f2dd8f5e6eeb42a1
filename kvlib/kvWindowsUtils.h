// Operating-system services the bootstrapper needs: starting the installer
// engine without waiting, the user's local application-data folder (home of
// the per-year temporary folders) and the drive letters of one type.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

// Starts `CmdLine` (its first token is the program, quoted by the caller when
// it holds blanks) without waiting. The thread handle is closed; the process
// handle is returned, also in `ProcessInfo`, and the caller owns it. 0 when the
// start failed.
HANDLE RunProgramASync(std::string_view CmdLine, PROCESS_INFORMATION& ProcessInfo, WORD Showing);

// A shell folder by its identifier (CSIDL); empty on failure.
std::string GetSpecialFolderPathByApi(int folderId);
// The user's local application data (CSIDL 28) as the system reports it.
std::string GetWindowsUserLocalAppDataFolderByApi();
// "Local AppData" of the user's Shell Folders, or the system's answer when that
// is empty or names no folder; ending in "\", empty when neither is known.
std::string GetWindowsUserLocalAppDataFolder();
// That folder followed by "temp\" (not created).
std::string GetWindowsUserLocalAppDataTempFolder();

// "C:", "D:", ... of every drive whose GetDriveTypeW equals `DriveType`, in
// alphabetical order.
void ListDrivesOfType(int DriveType, TStrings& Drives);

}  // namespace kv::kvlib
