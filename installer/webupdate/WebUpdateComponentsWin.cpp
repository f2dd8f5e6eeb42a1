/*
 * Connects the portable component verdict to the real machine. One SystemProbe forwards each probe
 * question to the file helpers, and every caller shares the single instance that
 * SystemComponentFileProbe returns.
 */
#include "FileList.h"
#include "FileMd5.h"
#include "FileVersionRecord.h"
#include "WebUpdateComponents.h"

namespace kv::installer {

namespace {

class SystemProbe : public ComponentFileProbe {
 public:
  bool FileExists(const std::string& path) const override { return LocalFileExists(path); }
  std::string Md5Text(const std::string& path) const override { return FileMd5Text(path); }
  std::int32_t FileTimeStamp(const std::string& path) const override { return GetFileTimeStamp(path); }
  TVersionRecord VersionRecord(const std::string& path) const override { return GetFileVersionRecord(path); }
};

}  // namespace

const ComponentFileProbe& SystemComponentFileProbe() {
  // Built on the first call only; C++ runs this initialization once, even when several threads
  // make that first call.
  static const SystemProbe probe;
  return probe;
}

}  // namespace kv::installer
