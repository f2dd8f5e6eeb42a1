// The registry root a script names, as the handle the registry functions
// take; the install steps' registry writes and the uninstall's deletions
// both start from it.
#pragma once

#include <windows.h>

#include "Registry.h"

namespace kv::installer {

inline HKEY RootKeyHandle(RootKey root) {
  switch (root) {
    case RootKey::rkClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RootKey::rkCurrentUser:
      return HKEY_CURRENT_USER;
    case RootKey::rkLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RootKey::rkUsers:
      return HKEY_USERS;
    case RootKey::rkCurrentConfig:
      return HKEY_CURRENT_CONFIG;
    default:
      return nullptr;
  }
}

}  // namespace kv::installer
