// The full disk of testkit/full-disk.sh as a test under Wine finds it: drive
// Y:, a tmpfs of 2 MiB, when its marker file is there; otherwise why it is
// not, for the test to skip with.
#pragma once

#include <filesystem>
#include <string>

#include "TestFiles.h"

namespace kv::testkit {

inline const std::filesystem::path kFullDiskRoot = "Y:\\";

// True when Y: is the small disk; else `whyNot` says why it is missing.
inline bool FullDiskReady(std::string& whyNot) {
  std::error_code ec;
  if (std::filesystem::exists(kFullDiskRoot / "kv-full-disk.txt", ec)) return true;
  whyNot = ReadBytes("C:\\kv-full-disk.txt");
  if (whyNot.empty()) whyNot = "no full-disk drive Y: (the ctest fixture full_disk_up maps it, as root)";
  return false;
}

}  // namespace kv::testkit
