// One run at a time for each application name and each uninstall log: every
// run that writes or undoes a log (install, repair, web update, uninstall)
// holds both for its whole life, so no run reads, edits or deletes a log
// another one is still writing. Held as named kernel objects: the system
// lets go of them when their holder ends in any way (a killed run leaves no
// stale lock), they exist before the log does (an installation's first run),
// and they keep nobody from reading a log (the uninstall of another
// installation, a backup tool). The names and the texts are here; taking
// them is RunLockWin.cpp's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::installer {

// The periods of the wait for another run, in one place so that tests can
// shorten them: an unattended run waits at most `unattendedWaitMs` (the
// environment variable KV_ENGINE_RUN_LOCK_WAIT_MS replaces it); a user's
// wait looks again every `pollMs`.
struct RunLockTimings {
  int unattendedWaitMs = 10 * 60 * 1000;
  int pollMs = 200;
};
RunLockTimings& RunLockTiming();

// The kernel object names of the locks of one run: its application name
// (case ignored) and its log (the key of its path, PathKey); a blank one
// adds none.
std::vector<std::string> RunLockNames(const std::string& applicationName, const std::string& logKey);

// "Egy másik telepítés vagy eltávolítás fut: <name>. ..." shown while a run waits.
std::string RunLockWaitText(const std::string& applicationName);
// The failure of an unattended run that waited in vain.
std::string RunLockTimedOutText(const std::string& applicationName, int waitedMs);
// The failure of a run whose user stopped the wait.
std::string RunLockCancelledText(const std::string& applicationName);

// The locks a run holds; let go when it is destroyed.
class RunLock {
 public:
  virtual ~RunLock() = default;
};

// How a run waits for a lock another run holds: `takeWithin` waits up to
// the given milliseconds for it and answers whether it is ours now; the wait
// answers false when it ended without it (the user cancelled, or the time
// ran out).
using RunLockWait = std::function<bool(const std::function<bool(int waitMs)>& takeWithin)>;
// The unattended wait: up to RunLockTiming().unattendedWaitMs, letting
// `pump` handle the window's messages every poll period.
RunLockWait UnattendedRunLockWait(std::function<void()> pump);

struct RunLockResult {
  std::unique_ptr<RunLock> Lock;  // null when not taken
  std::string Failure;            // why, when not taken
};
// Takes every named lock, waiting through `wait` for each one another run
// holds (Windows only). `notTakenText` is the failure when a wait ends
// without it; what was taken meanwhile is let go again.
RunLockResult TakeRunLock(const std::vector<std::string>& names, const RunLockWait& wait,
                          const std::string& notTakenText);

}  // namespace kv::installer
