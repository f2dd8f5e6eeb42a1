// The user's wait for another run of the same application: a message that
// says so, with Cancel, that closes by itself once the other run has ended.
#pragma once

#include <string>

#include "RunLock.h"

namespace kv::installer {

RunLockWait UserRunLockWait(const std::string& applicationName);

// The locks of this run (its application name and its uninstall log),
// waited for as the run's kind asks: a user sees the message, an unattended
// run waits its bounded time. Raises with the words when not taken.
std::unique_ptr<RunLock> TakeThisRunsLock(const std::string& applicationName, const std::string& logPath,
                                          bool unattended, std::function<void()> pump);

}  // namespace kv::installer
