// One string value in the registry, read with a default or written under a
// key that already exists: the bootstrapper's remembered drive and the
// shell-folder look-up. No explicit view: an i686 process sees the 32-bit one.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kv::kvlib {

// The string value (REG_SZ or REG_EXPAND_SZ, unexpanded), or `Default` when
// the key or value is missing, of another type, or unreadable.
std::string regReadString(HKEY osztaly, std::string_view Key, std::string_view ValueName, std::string_view Default);

// Writes a REG_SZ value only when the key exists; a missing key is not created
// and errors are silent.
void regWriteString(HKEY osztaly, std::string_view Key, std::string_view ValueName, std::string_view value);

}  // namespace kv::kvlib
