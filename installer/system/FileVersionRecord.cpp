/*
 * Reads a file's fixed version numbers into a record, and gives a default record when they cannot
 * be read.
 */
#include "FileVersionRecord.h"

namespace kv::installer {

TVersionRecord GetFileVersionRecord(const std::string& path) {
  std::uint32_t fms = 0, fls = 0, pms = 0, pls = 0;
  if (!ReadFixedVersion(path, fms, fls, pms, pls)) return {};
  return MakeVersionRecord(fms, fls, pms, pls, VersionTextFrom::File);
}

}  // namespace kv::installer
