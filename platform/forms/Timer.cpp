/*
 * Gives each Timer a hidden message-only window whose user data points back to the object, so the
 * shared window procedure can route WM_TIMER to that object's OnTimer. SetInterval and SetEnabled
 * both store the new value and call Update, which kills the system timer and sets it again only
 * when the timer is enabled and the interval is nonzero. The destructor clears the back pointer
 * before destroying the window.
 */
#include "Timer.h"

#include <stdexcept>

#include "Application.h"
#include "Win32Text.h"

namespace kv::forms {

namespace {

constexpr UINT_PTR kTimerId = 1;

const wchar_t* TimerWindowClass(WNDPROC proc) {
  // The static lambda runs once per process, so the class is registered with the procedure from
  // the first call; an already registered class is accepted rather than thrown on.
  static const wchar_t* name = [proc] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvTimer";
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw std::runtime_error("Az id\xC5\x91z\xC3\xADt\xC5\x91 ablakoszt\xC3\xA1lya nem regisztr\xC3\xA1lhat\xC3\xB3 (" +
                               win::ErrorText(GetLastError()) + ")");
    return L"KvTimer";
  }();
  return name;
}

}  // namespace

Timer::Timer(std::string name, unsigned interval) : name_(std::move(name)), interval_(interval) {
  // HWND_MESSAGE makes the window message-only: it is never shown and exists only to receive timer
  // messages.
  hwnd_ = CreateWindowExW(0, TimerWindowClass(&Timer::WindowProc), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) {
    throw std::runtime_error("Az id\xC5\x91z\xC3\xADt\xC5\x91 nem hozhat\xC3\xB3 l\xC3\xA9tre: " + name_ + " (" +
                             win::ErrorText(GetLastError()) + ")");
  }
  // WindowProc finds the object through this pointer; until it is set, a WM_TIMER reads null and
  // is ignored.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Timer::~Timer() {
  KillTimer(hwnd_, kTimerId);
  // Cleared before destroying, so a WM_TIMER dispatched during teardown finds null instead of a
  // dead object.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

void Timer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Update();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void Timer::Update() {
  // Killing first makes every change restart a full period; an interval of 0 leaves the timer
  // stopped even while enabled.
  KillTimer(hwnd_, kTimerId);
  if (enabled_ && interval_ > 0) SetTimer(hwnd_, kTimerId, interval_, nullptr);
}

LRESULT CALLBACK Timer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    auto* self = reinterpret_cast<Timer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The enabled check drops a WM_TIMER already queued before Stop; an exception from OnTimer
    // goes to the application's handler instead of leaving the window procedure.
    if (self && self->enabled_ && self->OnTimer) {
      try {
        self->OnTimer();
      } catch (...) {
        Application::Instance().HandleCurrentException();
      }
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace kv::forms
