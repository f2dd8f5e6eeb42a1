// The registry as the engine's 32-bit process reads it: the roots a script
// may name, a value as the engine classifies it, and a reader that the
// Windows build fills with the real registry (RegistryWin.cpp) and tests
// with a table.
#pragma once

#include <cstdint>
#include <string>

namespace kv::installer {

// Registry roots a script may name; rkNone opens nothing.
enum class RootKey { rkNone, rkClassesRoot, rkCurrentUser, rkLocalMachine, rkUsers, rkCurrentConfig };

// One registry value as the engine classifies it. Types it does not classify
// (multi-string, 64-bit integer, none) read as no value.
struct RegistryValue {
  enum class Kind { None, String, Integer, Binary };
  Kind kind = Kind::None;
  std::string text;        // String: the value (UTF-8), up to its first NUL
  std::uint32_t number = 0;  // Integer: the double word
};

// Read access to the registry as the engine's 32-bit process sees it. The
// Windows build passes the real registry; tests pass a table.
class RegistryReader {
 public:
  virtual ~RegistryReader() = default;
  // Opens the key read-only and reads the value; Kind::None when the key
  // does not open or the value is absent.
  virtual RegistryValue ReadValue(RootKey root, const std::string& keyPath,
                                  const std::string& valueName) const = 0;
};

// Windows: the registry as this 32-bit process sees it (the 32-bit view of
// HKEY_LOCAL_MACHINE\Software on 64-bit Windows).
const RegistryReader& SystemRegistry();

// The string value, or the default when the key or value can't be read or
// is not a string.
std::string RegReadStringDef(const RegistryReader& registry, RootKey root, const std::string& keyPath,
                             const std::string& valueName, const std::string& defaultValue);

}  // namespace kv::installer
