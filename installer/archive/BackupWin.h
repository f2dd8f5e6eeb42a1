// The archive reader's Windows side: DOS date-times converted as Windows
// converts them, so a restored file reads back through GetFileTimeStamp with
// exactly its stored time.
#pragma once

#include "BackupFileSystem.h"
#include "backup.h"

namespace kv::installer {

// Local DOS date-times through LocalFileTimeToFileTime / FileTimeToLocalFileTime
// (the present local bias), as the engine's other file-time checks read them.
class WinBackupFileSystem : public BackupFileSystem {
 public:
  int32_t FileAge(const std::string& path) override;
  bool SetDosTime(const std::string& path, int32_t dos) override;
};

// The instance the wizard's reader is created with.
BackupFileSystem& WindowsBackupFileSystem();

}  // namespace kv::installer
