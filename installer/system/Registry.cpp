/*
 * Reads a string value through any RegistryReader, so the fallback rule works on a test table as
 * on the real registry.
 */
#include "Registry.h"

#include <utility>

namespace kv::installer {

std::string RegReadStringDef(const RegistryReader& registry, RootKey root, const std::string& keyPath,
                             const std::string& valueName, const std::string& defaultValue) {
  RegistryValue value = registry.ReadValue(root, keyPath, valueName);
  if (value.kind != RegistryValue::Kind::String) return defaultValue;
  return std::move(value.text);
}

}  // namespace kv::installer
