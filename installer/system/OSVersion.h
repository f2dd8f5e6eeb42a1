// The Windows version code the engine's set-up decisions compare (the
// database server's set-up and the operating-system choice of the script),
// and whether the engine runs as a 32-bit process on 64-bit Windows.
// The decision over the reported numbers is portable (OSVersion.cpp); the
// system query lives in OSVersionWin.cpp.
#pragma once

namespace kv::installer {

// Codes: 1 Windows 95 family, 3 Windows 98, 5 Windows ME, 7 Windows 2000,
// 8 XP, 9 Server 2003, 10 Vista, 11 Windows 7, 12 Windows 8 (and what later
// systems report to a program that declares no newer compatibility),
// 6 another NT system, 0 unknown. 2 and 4 are never returned.
enum OSVersionCode : int {
  osUnknown = 0,
  osWin95 = 1,
  osWin98 = 3,
  osWinME = 5,
  osOtherNT = 6,
  osWin2000 = 7,
  osWinXP = 8,
  osWin2003 = 9,
  osVista = 10,
  osWin7 = 11,
  osWin8 = 12,
};

// platform: 1 = Windows 9x, 2 = NT (the version query's platform id).
int OSVersionFrom(unsigned major, unsigned minor, unsigned build, unsigned platform);

// Windows: the code for the running system's version query.
int GetOSVersion();

// Windows: a 32-bit process on 64-bit Windows; false in a 64-bit process,
// on 32-bit Windows and where the system cannot tell.
bool IsWow64();

}  // namespace kv::installer
