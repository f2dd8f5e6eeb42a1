// A handshake between a test and the fake engine (fake_engine.cpp): the
// engine's script signals once the engine is at work and then waits until the
// test releases it, so a test acts while the engine surely runs and lets it
// end when it chooses, without waiting on time. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace kv::testkit {

class EngineHandshake {
 public:
  // `what` keeps two handshakes of one test program apart.
  explicit EngineHandshake(const std::string& what)
      : started_("Local\\kvEngineStarted_" + what + "_" + std::to_string(GetCurrentProcessId())),
        release_("Local\\kvEngineRelease_" + what + "_" + std::to_string(GetCurrentProcessId())),
        startedEvent_(Make(started_)),
        releaseEvent_(Make(release_)) {}
  ~EngineHandshake() {
    // A test that failed half-way leaves no engine waiting.
    Release();
    CloseHandle(startedEvent_);
    CloseHandle(releaseEvent_);
  }
  EngineHandshake(const EngineHandshake&) = delete;
  EngineHandshake& operator=(const EngineHandshake&) = delete;

  // The engine's script: some progress, the signal, the wait, full progress
  // and exit code 0.
  std::string Script() const {
    return "progress 10 1\r\nsignal " + started_ + "\r\nwait " + release_ + "\r\nprogress 10 10\r\nexit 0\r\n";
  }
  // Whether the engine is at work, waiting for it at most `ms`.
  bool Started(DWORD ms = 0) const { return WaitForSingleObject(startedEvent_, ms) == WAIT_OBJECT_0; }
  void Release() const { SetEvent(releaseEvent_); }

 private:
  static HANDLE Make(const std::string& name) { return CreateEventA(nullptr, TRUE, FALSE, name.c_str()); }

  std::string started_, release_;
  HANDLE startedEvent_;
  HANDLE releaseEvent_;
};

}  // namespace kv::testkit
