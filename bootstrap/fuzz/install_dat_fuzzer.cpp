// Arbitrary bytes as install.dat: the reading must not crash, and a reading
// flagged as an error is never a usable progress reading.
#include <cstddef>
#include <cstdint>
#include <string>

#include "InstallStatusReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto reading = kv::bootstrap::parseProgressInfo(kv::bootstrap::statusFileLines(bytes));
  if (reading.usable && reading.isErrorOnInstall) __builtin_trap();
  if (reading.progressMax < 0 || reading.progressPos < 0) __builtin_trap();
  return 0;
}
