// A user's input for the window tests: a left click at a point of the screen,
// a drag with the left button held, and a key pressed and released, all
// through the system's input queue, so
// they reach whatever window lies there, as a user's would; and the window of
// a program a test started, to give it that input.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <iterator>
#include <vector>

namespace kv::testkit {

inline void ClickOnScreen(POINT p) {
  SetCursorPos(p.x, p.y);
  INPUT input[2] = {};
  input[0].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].type = INPUT_MOUSE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
}

// The left button alone going down or up at a point: a press held while the
// test looks at the window, or dragged off a button and let go there.
inline void LeftButtonOnScreen(POINT p, bool down) {
  SetCursorPos(p.x, p.y);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof(INPUT));
}

// The window that holds the mouse capture in a thread of any process (a
// pressed button, a title bar's box being tracked), or null.
inline HWND CaptureOf(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(threadId, &info) ? info.hwndCapture : nullptr;
}

// The left button pressed at `from`, the mouse moved to `to` and the button
// released there.
inline void DragOnScreen(POINT from, POINT to) {
  SetCursorPos(from.x, from.y);
  // Absolute moves are given on a 0..65535 scale over the primary screen.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input[3] = {};
  input[0].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].type = INPUT_MOUSE;
  input[1].mi.dx = MulDiv(to.x, 65535, width - 1);
  input[1].mi.dy = MulDiv(to.y, 65535, height - 1);
  input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[2].type = INPUT_MOUSE;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, input, sizeof(INPUT));
}

inline void PressKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = key;
  input[1].type = INPUT_KEYBOARD;
  input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// Keys held together, pressed in their order and released in reverse
// (Shift+Tab, Ctrl+Tab, Alt+F4).
inline void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> input;
  for (WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    input.push_back(down);
  }
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *it;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(up);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

namespace detail {
struct WindowSearch {
  DWORD processId;
  HWND found;
};
inline BOOL CALLBACK FindVisibleWindow(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<WindowSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->processId || !IsWindowVisible(w)) return TRUE;
  s->found = w;
  return FALSE;
}
}  // namespace detail

// A visible top-level window of the process, or null.
inline HWND VisibleWindowOf(DWORD processId) {
  detail::WindowSearch search{processId, nullptr};
  EnumWindows(detail::FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace kv::testkit
