// The standard message dialogs the package-archive reader falls back on when
// no handler takes its errors or its disk prompt.
#pragma once

#include "backup.h"

namespace kv::installer {

// Binds the reader's fallback dialogs: its error as an error box with OK, the
// volume prompt as an information box with OK and Cancel, both with the
// standard English texts.
void UseStandardDialogs(TBackupFile& backup);

}  // namespace kv::installer
