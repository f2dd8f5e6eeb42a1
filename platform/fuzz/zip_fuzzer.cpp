// Arbitrary bytes as a ZIP archive: the directory is read and every entry
// inflated in memory; only ZipError may come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::zip::ZipLimits limits;
  limits.maxEntrySize = 1 << 20;
  limits.maxTotalSize = 4 << 20;
  try {
    auto archive = kv::zip::ZipArchive::OpenMemory(std::string(reinterpret_cast<const char*>(data), size), limits);
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
      (void)kv::zip::SafeEntryPath(archive.Entries()[i].name);
      try {
        (void)archive.ReadEntry(i);
      } catch (const kv::zip::ZipError&) {
      }
    }
  } catch (const kv::zip::ZipError&) {
  }
  return 0;
}
