// A SetTimer wrapper with its own message-only window: OnTimer runs on the
// GUI thread every Interval milliseconds while the timer is enabled, inside
// whichever message loop is pumping (Run, ShowModal, ProcessMessages).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kv::forms {

class Timer {
 public:
  explicit Timer(std::string name = {}, unsigned interval = 1000);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& Name() const { return name_; }
  std::function<void()> OnTimer;
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  // Starts with a fresh period; a timer starts disabled.
  void SetEnabled(bool enabled);
  void Start() { SetEnabled(true); }
  void Stop() { SetEnabled(false); }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Update();

  std::string name_;
  unsigned interval_;
  bool enabled_ = false;
  HWND hwnd_ = nullptr;
};

}  // namespace kv::forms
