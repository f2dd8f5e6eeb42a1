// A user's input for the window tests: a left click at a point of the screen,
// the left button alone down or up, a move of the mouse, and keys pressed
// and released (alone or held together), all
// through the system's input queue, so
// they reach whatever window lies there, as a user's would; and the window of
// a program a test started, to give it that input.
#pragma once

#include <windows.h>

#include <chrono>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "../WaitUntil.h"

namespace kv::testkit {

namespace detail {
// A mouse event that carries its own point: the system takes the event where
// it says, not where the pointer was last seen. A pointer move still on its
// way from the display (one made before) would otherwise carry the click
// elsewhere. Absolute points are given on a 0..65535 scale over the primary
// screen.
inline INPUT MouseAt(POINT p, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}
}  // namespace detail

inline void ClickOnScreen(POINT p) {
  SetCursorPos(p.x, p.y);
  INPUT input[2] = {detail::MouseAt(p, MOUSEEVENTF_LEFTDOWN), detail::MouseAt(p, MOUSEEVENTF_LEFTUP)};
  SendInput(2, input, sizeof(INPUT));
}

// Whether `target`, or a window inside it, is what lies at a point of the
// screen, brought to the front while it is not: a window of a program that is
// still ending, or one that has not yet come to the front, would take a click
// meant for it. False when it never comes there.
inline bool ComesToFrontAt(HWND target, POINT p) {
  const HWND root = GetAncestor(target, GA_ROOT);
  return WaitUntil(
      [&] {
        // A disabled control is passed over: the window that holds it is found.
        const HWND there = WindowFromPoint(p);
        if (there && (there == target || IsChild(target, there) || (!IsWindowEnabled(target) && IsChild(there, target))))
          return true;
        SetForegroundWindow(root);
        return false;
      },
      std::chrono::seconds(10));
}

// A click at a point of `target` once it lies there; false, and no click,
// when it never does.
inline bool ClickOnShown(HWND target, POINT p) {
  if (!ComesToFrontAt(target, p)) return false;
  ClickOnScreen(p);
  return true;
}

// The left button alone going down or up at a point: a press held while the
// test looks at the window, or dragged off a button and let go there.
inline void LeftButtonOnScreen(POINT p, bool down) {
  SetCursorPos(p.x, p.y);
  INPUT input = detail::MouseAt(p, down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  SendInput(1, &input, sizeof(INPUT));
}

// The window that holds the mouse capture in a thread of any process (a
// pressed button, a title bar's box being tracked), or null.
inline HWND CaptureOf(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(threadId, &info) ? info.hwndCapture : nullptr;
}

// The mouse moved to a point of the screen (any button held stays held).
inline void MoveMouseOnScreen(POINT to) {
  INPUT input = detail::MouseAt(to, 0);
  SendInput(1, &input, sizeof(INPUT));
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
