#include "Application.h"

#include <commctrl.h>

#include <stdexcept>

#include "Form.h"
#include "Win32Text.h"

namespace kv::forms {

Application& Application::Instance() {
  static Application application;
  return application;
}

Application::Application() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
}

void Application::Run(Form& mainForm) {
  mainForm_ = &mainForm;
  mainForm.Show();
  Run();
}

void Application::Run() {
  while (!terminated_) HandleMessage();
}

void Application::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void Application::HandleMessage() {
  if (!ProcessMessage()) Idle();
}

void Application::Terminate() {
  PostQuitMessage(0);
}

namespace {

// Whether the control the key is for takes it itself (an edit box that
// types a Tab).
bool WantsKey(MSG& msg) {
  const LRESULT code = SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
  return (code & (DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE)) != 0;
}

}  // namespace

bool Application::ProcessMessage() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  // Tab, Enter and Escape move between and press the controls of our forms.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  Form* form = root ? Form::FromFormHandle(root) : nullptr;
  if (form && msg.hwnd != root && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST &&
      !form->TakesFocus(msg.hwnd)) {
    // A key for a control that is hidden or disabled now (queued before it
    // went) is not its to take. Nor may it reach the dialog keys: their
    // search for an accelerator walks the shown controls from the focused
    // one round to it again, and from a hidden one it never comes back.
    form->SettleFocus();
    // A system key (Alt+F4, Alt+letter) is the window's own: it goes on from
    // where the focus is now. Any other key is dropped.
    const bool systemKey = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP || msg.message == WM_SYSCHAR;
    if (!systemKey) return true;
    HWND focus = GetFocus();
    msg.hwnd = form->TakesFocus(focus) ? focus : root;
  }
  if (form) {
    const bool tab = msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000);
    if (tab && !WantsKey(msg) && form->TabAmongFallbacks((GetKeyState(VK_SHIFT) & 0x8000) != 0)) return true;
    if (IsDialogMessageW(root, &msg)) {
      if (tab) form->LeaveNoFocusOnContainer();
      return true;
    }
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void Application::Idle() {
  bool done = true;
  if (OnIdle) {
    try {
      done = OnIdle();
    } catch (...) {
      HandleCurrentException();
    }
  }
  if (done && !terminated_) WaitMessage();
}

void Application::HandleException(const std::exception& error) {
  if (OnException) {
    try {
      OnException(error);
      return;
    } catch (const std::exception& hookError) {
      // A failing hook must not lose the original error; both are shown.
      const std::string text = std::string(error.what()) + "\r\n" + hookError.what();
      MessageBoxW(GetActiveWindow(), win::Widen(text).c_str(), win::Widen(title_).c_str(), MB_OK | MB_ICONERROR);
      return;
    } catch (...) {
    }
  }
  MessageBoxW(GetActiveWindow(), win::Widen(error.what()).c_str(), win::Widen(title_).c_str(),
              MB_OK | MB_ICONERROR);
}

void Application::HandleCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleException(std::runtime_error("unknown error"));
  }
}

}  // namespace kv::forms
