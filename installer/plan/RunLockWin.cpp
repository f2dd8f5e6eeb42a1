// The run locks as named mutexes. A mutex whose holder ended without letting
// go (killed) is handed to the next waiter as abandoned: that run's log is
// as a kill left it, which every reader of the log is made for.
#include <windows.h>
#include <sddl.h>

#include <chrono>

#include "RunLock.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {

namespace {

class HeldMutexes : public RunLock {
 public:
  ~HeldMutexes() override {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) ReleaseMutex(it->Get());
  }
  void Add(win::UniqueHandle mutex) { held_.push_back(std::move(mutex)); }

 private:
  std::vector<win::UniqueHandle> held_;
};

// Who may wait for and let go of a lock: everyone, so that a run with
// lesser rights than the one that made the object (elevated or not) still
// takes its turn instead of failing to open it.
class EveryonesLock {
 public:
  EveryonesLock() {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100001;;;WD)", SDDL_REVISION_1, &descriptor_,
                                                         nullptr);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
  }
  ~EveryonesLock() { LocalFree(descriptor_); }
  EveryonesLock(const EveryonesLock&) = delete;
  EveryonesLock& operator=(const EveryonesLock&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// Every session's runs see one another's; where the session may not make a
// global object, its own namespace serves.
win::UniqueHandle OpenMutex(const std::string& name, std::string& why) {
  EveryonesLock everyone;
  win::UniqueHandle mutex(CreateMutexW(everyone.Attributes(), FALSE, win::Widen("Global\\" + name).c_str()));
  if (!mutex.Valid()) mutex = win::UniqueHandle(CreateMutexW(nullptr, FALSE, win::Widen(name).c_str()));
  if (!mutex.Valid()) why = win::ErrorText(GetLastError()) + " (" + std::to_string(GetLastError()) + ")";
  return mutex;
}

bool Taken(DWORD waited) { return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED; }

}  // namespace

RunLockWait UnattendedRunLockWait(std::function<void()> pump) {
  return [pump = std::move(pump)](const std::function<bool(int)>& takeWithin) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(RunLockTiming().unattendedWaitMs);
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int period = static_cast<int>((std::min<long long>)(left.count(), RunLockTiming().pollMs));
      if (takeWithin(period > 0 ? period : 0)) return true;
      if (period <= 0) return false;
      if (pump) pump();
    }
  };
}

RunLockResult TakeRunLock(const std::vector<std::string>& names, const RunLockWait& wait,
                          const std::string& notTakenText) {
  auto held = std::make_unique<HeldMutexes>();
  for (const auto& name : names) {
    std::string why;
    win::UniqueHandle mutex = OpenMutex(name, why);
    if (!mutex.Valid()) return {nullptr, notTakenText + " (" + why + ")"};
    const HANDLE handle = mutex.Get();
    const auto takeWithin = [handle](int waitMs) {
      return Taken(WaitForSingleObject(handle, static_cast<DWORD>(waitMs < 0 ? 0 : waitMs)));
    };
    if (!takeWithin(0) && !wait(takeWithin)) return {nullptr, notTakenText};
    held->Add(std::move(mutex));
  }
  return {std::move(held), {}};
}

}  // namespace kv::installer
