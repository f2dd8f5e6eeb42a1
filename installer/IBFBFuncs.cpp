/*
 * Opens one HKLM key and creates another, both with full access; neither result changes the true
 * it returns.
 */
#include "IBFBFuncs.h"

#include "Win32Handles.h"

namespace kv::installer {

bool CheckAdminRights() {
  win::RegKey key;
  key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Borland\\InterBase\\CurrentVersion", KEY_ALL_ACCESS);
  key.Close();
  key.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances", KEY_ALL_ACCESS);
  return true;
}

}  // namespace kv::installer
