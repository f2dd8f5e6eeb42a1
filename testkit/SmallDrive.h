// The small drive of testkit/small-drive.sh as a test finds it: a tmpfs of
// 1 MiB the ctest fixture mounts as root (under Wine the drive S:), named by
// KV_SMALL_DRIVE; none when this run has no such drive, and then why.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kv::testkit {

inline std::optional<std::filesystem::path> SmallDrive(std::string& whyNot) {
  const char* small = std::getenv("KV_SMALL_DRIVE");
  std::error_code ec;
  if (small != nullptr && std::filesystem::is_directory(small, ec)) return std::filesystem::path(small);
  whyNot = "no small drive for this run (testkit/small-drive.sh mounts one as root, as the ctest fixture does)";
  return std::nullopt;
}

}  // namespace kv::testkit
