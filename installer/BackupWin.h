// The archive reader's Windows side: DOS date-times converted as Windows
// converts them, so a restored file reads back through GetFileTimeStamp with
// exactly its stored time, and the standard message dialogs the reader falls
// back on when no handler takes its errors or its disk prompt.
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

// Binds the reader's fallback dialogs: its error as an error box with OK, the
// volume prompt as an information box with OK and Cancel, both with the
// standard English texts.
void UseStandardDialogs(TBackupFile& backup);

}  // namespace kv::installer
