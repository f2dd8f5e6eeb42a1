/*
 * Implements top-level forms: window styles from the border setting, creation, showing, closing, a
 * modal loop and the keyboard focus rules. ShowModal disables the program's other visible windows
 * and pumps messages through Application until modalResult_ is set and CloseModal lets it stand.
 * It then re-enables those windows, hides the form and reactivates the window that was active
 * before. While the form is inactive the focus is remembered in lastFocus_; on activation it is
 * placed there, or on the first tab-stop input, the default button or a fallback control. The form
 * records itself in Application's active and main form pointers and clears them when it is hidden
 * or destroyed.
 */
#include "Form.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Application.h"
#include "Gdi.h"
#include "StdControls.h"

namespace kv::forms {

namespace {

// The program's other top-level windows, disabled while a modal form runs and
// enabled again, before the form hides, so activation returns to them.
class DisabledWindows {
 public:
  explicit DisabledWindows(HWND modal) : modal_(modal) {
    // Only this thread's windows that are visible and enabled now are collected, so Restore
    // enables just the ones it disabled.
    EnumThreadWindows(GetCurrentThreadId(), &DisabledWindows::Collect, reinterpret_cast<LPARAM>(this));
    for (HWND hwnd : windows_) EnableWindow(hwnd, FALSE);
  }
  ~DisabledWindows() { Restore(); }
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;

  void Restore() {
    // Windows are re-enabled in reverse order and destroyed ones are skipped. Clearing the list
    // makes a second Restore, such as the one from the destructor, do nothing.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
      if (IsWindow(*it)) EnableWindow(*it, TRUE);
    windows_.clear();
  }

 private:
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM self) {
    auto* me = reinterpret_cast<DisabledWindows*>(self);
    if (hwnd != me->modal_ && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) me->windows_.push_back(hwnd);
    return TRUE;
  }

  HWND modal_;
  std::vector<HWND> windows_;
};

template <class Pred>
Button* FindButton(Control& root, Pred pred) {
  // Searches depth-first in Controls() order. A child is tested before its own children, and the
  // first visible, enabled match wins.
  for (Control* child : root.Controls()) {
    if (auto* button = dynamic_cast<Button*>(child); button && pred(*button) && IsWindowVisible(button->Handle()) &&
                                                      IsWindowEnabled(button->Handle()))
      return button;
    if (Button* found = FindButton(*child, pred)) return found;
  }
  return nullptr;
}

// The first control under `root`, in tab order, that may take the focus.
Control* FirstInput(const Form& form, Control& root) {
  for (Control* child : root.Controls()) {
    // The whole subtree of a hidden or disabled control is skipped, so nothing on a hidden page is
    // chosen.
    if (!child->Handle() || !child->Visible() || !child->Enabled()) continue;
    if (child->TabStop() && form.TakesFocus(child->Handle())) return child;
    if (Control* found = FirstInput(form, *child)) return found;
  }
  return nullptr;
}

}  // namespace

DWORD Form::StyleFor(BorderStyle border, bool minimizeBox, bool borderIcons) {
  // Without border icons the minimise box goes as well. The style is built with no minimise box,
  // and then the system menu and maximise box are cleared.
  if (!borderIcons) return StyleFor(border, false) & ~DWORD(WS_SYSMENU | WS_MAXIMIZEBOX);
  const DWORD minimize = minimizeBox ? WS_MINIMIZEBOX : 0;
  switch (border) {
    case BorderStyle::Sizeable:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | minimize;
    case BorderStyle::Single:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | minimize;
    case BorderStyle::Dialog:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    case BorderStyle::None:
      return WS_POPUP;
  }
  return WS_POPUP;
}

DWORD Form::ExStyleFor(BorderStyle border) {
  return WS_EX_CONTROLPARENT | (border == BorderStyle::Dialog ? WS_EX_DLGMODALFRAME : 0);
}

Form::Form(Form* owner, std::string name, BorderStyle border)
    : Control(nullptr, std::move(name)), owner_(owner), border_(border) {
  // Created with border icons on; SetBorderStyle and SetBorderIcons recompute the style later.
  CreateHandle(WindowClass(L"KvForm", CS_DBLCLKS), StyleFor(border_, minimizeBox_), ExStyleFor(border_),
               owner_ ? owner_->Handle() : nullptr, RECT{100, 100, 500, 400});
  SetFont(FontSpec::MessageFont());
  if (HICON icon = Application::Instance().Icon()) {
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
}

Form::~Form() {
  Application& app = Application::Instance();
  // Clears Application's pointers to this form so that they never outlive it.
  if (app.activeForm_ == this) app.activeForm_ = nullptr;
  if (app.mainForm_ == this) app.mainForm_ = nullptr;
  DestroyHandle();
}

Form* Form::FromFormHandle(HWND hwnd) { return dynamic_cast<Form*>(FromHandle(hwnd)); }

void Form::SetBorderStyle(BorderStyle border) {
  border_ = border;
  // WS_VISIBLE is added back because the computed style lacks it. SWP_FRAMECHANGED then makes
  // Windows recompute the frame for the new styles.
  SetWindowLongW(Handle(), GWL_STYLE,
                 static_cast<LONG>(StyleFor(border_, minimizeBox_, borderIcons_) | (Visible() ? WS_VISIBLE : 0)));
  SetWindowLongW(Handle(), GWL_EXSTYLE, static_cast<LONG>(ExStyleFor(border_)));
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetBorderIcons(bool on) {
  borderIcons_ = on;
  SetBorderStyle(border_);
}

void Form::SetClientSize(int width, int height) {
  RECT rect{0, 0, width, height};
  // Grows the wanted client rectangle by the frame that the current styles give. For example, 400
  // by 300 becomes the window size that leaves exactly 400 by 300 inside.
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
  SetWindowPos(Handle(), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

layout::Rect Form::WorkArea() {
  RECT work{};
  // Falls back to the whole primary screen when the work area cannot be read.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

void Form::CenterOnScreen(layout::KeepInSight keep) {
  const layout::Rect placed = layout::CentredInArea({Width(), Height()}, WorkArea(), keep);
  SetBounds(placed.left, placed.top, placed.width, placed.height);
}

namespace {

// The average character of a font, as dialog units measure it.
layout::Extent AverageCharacter(HDC dc, HFONT font) {
  SelectObjectScope select(dc, font);
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  GetTextExtentPoint32W(dc, kLetters, 52, &size);
  // The total width of the 52 letters divided by 52 gives the average width; the height is the
  // line height.
  return {static_cast<int>(size.cx) / 52, static_cast<int>(size.cy)};
}

}  // namespace

layout::DesignScale Form::FontDesignScale() const {
  WindowDc screen;
  const UniqueFont designFont = FontSpec{}.Create();
  // Both fonts are measured on the screen DC, and the scale maps the design font's average
  // character onto this form's font.
  return layout::DesignScale(AverageCharacter(screen.Get(), designFont.Get()), AverageCharacter(screen.Get(), FontHandle()));
}

void Form::DoCreate() {
  if (created_) return;
  // created_ is set before OnCreate runs, so a Show called from inside OnCreate does not run it
  // again. An exception from OnCreate goes to Application's handler, and the form still counts as
  // created.
  created_ = true;
  if (!OnCreate) return;
  try {
    OnCreate();
  } catch (...) {
    Application::Instance().HandleCurrentException();
  }
}

void Form::SetVisible(bool visible) {
  if (visible) {
    DoCreate();
    // A minimised form is restored to its normal size as well.
    if (!Visible() || Minimized()) ShowWindow(Handle(), SW_SHOWNORMAL);
    return;
  }
  if (!Visible()) return;
  ShowWindow(Handle(), SW_HIDE);
  Application& app = Application::Instance();
  // A hidden form stops being the active form, so its next activation runs OnActivate again.
  if (app.activeForm_ == this) app.activeForm_ = nullptr;
}

bool Form::Minimized() const { return IsIconic(Handle()) != 0; }

int Form::ShowModal() {
  if (modal_ || Visible()) throw std::logic_error("the window " + Name() + " is already shown and cannot be made modal");
  DoCreate();
  Application& app = Application::Instance();
  // Releases any mouse capture so that another window does not keep the mouse while the modal form
  // runs.
  if (GetCapture()) ReleaseCapture();
  HWND previousActive = GetActiveWindow();
  // A form without an owner is owned by the window that was active before, so it stays above that
  // window.
  if (!owner_ && previousActive && previousActive != Handle())
    SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(previousActive));

  // The other windows are disabled before the form shows. If an exception leaves the loop, the
  // destructor re-enables them.
  DisabledWindows disabled(Handle());
  struct ModalFlag {
    bool& flag;
    explicit ModalFlag(bool& f) : flag(f) { flag = true; }
    ~ModalFlag() { flag = false; }
  } modalFlag(modal_);
  modalResult_ = mrNone;
  ShowWindow(Handle(), windowState_ == WindowState::Minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
  // The first activation runs inside ShowWindow and may already have asked
  // to close: that request gets its close handling like any later one.
  if (modalResult_ != mrNone) CloseModal();
  while (modalResult_ == mrNone) {
    app.HandleMessage();
    // A terminating application ends the loop as if cancelled, still going through CloseModal.
    if (app.Terminated()) modalResult_ = mrCancel;
    if (modalResult_ != mrNone) CloseModal();
  }
  const int result = modalResult_;
  // The other windows are re-enabled before the form hides, so Windows can hand the activation
  // back to one of them.
  disabled.Restore();
  SetVisible(false);
  if (previousActive && IsWindow(previousActive)) SetActiveWindow(previousActive);
  return result;
}

void Form::CloseModal() {
  CloseAction action = CloseAction::None;
  if (CloseQuery()) {
    action = CloseAction::Hide;
    if (OnClose) OnClose(action);
  }
  // A refused close, or OnClose setting None, clears the result so the loop keeps running.
  if (action == CloseAction::None) modalResult_ = mrNone;
}

bool Form::CloseQuery() { return !OnCloseQuery || OnCloseQuery(); }

void Form::Close() {
  if (modal_) {
    // Only sets the result; the modal loop then runs CloseModal, which asks OnCloseQuery and
    // OnClose.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::None) return;
  Application& app = Application::Instance();
  // Closing the main form ends the application whatever action OnClose left, unless that action
  // was None.
  if (app.mainForm_ == this)
    app.Terminate();
  else if (action == CloseAction::Hide)
    SetVisible(false);
  else
    ShowWindow(Handle(), SW_MINIMIZE);
}

Button* Form::DefaultButton() {
  return FindButton(*this, [](const Button& b) { return b.Default(); });
}

Button* Form::CancelButton() {
  return FindButton(*this, [](const Button& b) { return b.Cancel(); });
}

bool Form::TakesFocus(HWND control) const {
  if (!control || control == Handle() || !IsChild(Handle(), control)) return false;
  // Walks up from the control to the form, so a hidden page or a disabled panel in between also
  // refuses the focus.
  for (HWND w = control; w && w != Handle(); w = GetParent(w)) {
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
  }
  return true;
}

void Form::SettleFocus() {
  const bool active = GetActiveWindow() == Handle();
  // While the form is inactive, the control checked is lastFocus_, where activation will put the
  // focus back.
  if (TakesFocus(active ? GetFocus() : lastFocus_)) return;
  FocusFirstInput();
}

void Form::FocusFirstInput() { PlaceFocus(FirstFocusTarget()); }

bool Form::TabAmongFallbacks(bool backward) {
  // Applies only when the form has no tab-stop input at all.
  if (FirstInput(*this, *this)) return false;
  std::vector<HWND> cycle;
  for (Control* control : focusFallbacks_)
    if (TakesFocus(control->Handle())) cycle.push_back(control->Handle());
  if (cycle.empty()) return false;
  const auto screenOrder = [](HWND a, HWND b) {
    RECT ra{}, rb{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  };
  std::sort(cycle.begin(), cycle.end(), screenOrder);
  const auto at = std::find(cycle.begin(), cycle.end(), GetFocus());
  const auto n = static_cast<std::ptrdiff_t>(cycle.size());
  std::ptrdiff_t index = backward ? n - 1 : 0;
  // Steps one place on, or n-1 places (one back), modulo n. With three fallbacks and the focus on
  // the last, Tab gives index 0 and Shift+Tab gives index 1; a focus outside the cycle starts at
  // the first or the last.
  if (at != cycle.end()) index = ((at - cycle.begin()) + (backward ? n - 1 : 1)) % n;
  PlaceFocus(cycle[static_cast<std::size_t>(index)]);
  return true;
}

void Form::LeaveNoFocusOnContainer() {
  HWND focus = GetFocus();
  if (focus != Handle() && !IsChild(Handle(), focus)) return;
  // A focus on a non-container control that may still hold it stays put. One on a
  // WS_EX_CONTROLPARENT container or on the form itself moves.
  if (focus != Handle() && !(GetWindowLongW(focus, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && TakesFocus(focus)) return;
  FocusFirstInput();
}

HWND Form::FirstFocusTarget() {
  if (Control* input = FirstInput(*this, *this)) return input->Handle();
  if (Button* button = DefaultButton(); button && TakesFocus(button->Handle())) return button->Handle();
  for (Control* control : focusFallbacks_)
    if (TakesFocus(control->Handle())) return control->Handle();
  return Handle();
}

void Form::PlaceFocus(HWND target) {
  // Setting the focus into an inactive form would activate it, so the target is stored for the
  // next WM_ACTIVATE instead.
  if (GetActiveWindow() == Handle()) {
    ::SetFocus(target);
  } else {
    lastFocus_ = target;
  }
}

void Form::Activated() {
  Application& app = Application::Instance();
  if (app.activeForm_ == this) return;
  app.activeForm_ = this;
  if (OnActivate) OnActivate();
}

bool Form::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_ACTIVATE: {
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Remembers the focused child before deactivation; returning false lets default processing
        // go on.
        if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
        return false;
      }
      // A nonzero high word means the form is minimised, and then no focus is placed. Otherwise
      // the focus goes to the remembered control if it may still hold it, else to the first
      // target.
      if (!HIWORD(wParam)) ::SetFocus(TakesFocus(lastFocus_) ? lastFocus_ : FirstFocusTarget());
      result = 0;
      Activated();
      return true;
    }
    case WM_CLOSE:
      // The close box goes through Close, so a modal form gets mrCancel rather than default close
      // handling.
      Close();
      result = 0;
      return true;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case DM_GETDEFID: {
      Button* button = dynamic_cast<Button*>(FromHandle(GetFocus()));
      // A focused, usable button of this form answers as the default, so Enter presses it;
      // otherwise the marked default button answers.
      if (!button || button->ParentForm() != this || !TakesFocus(button->Handle())) button = DefaultButton();
      result = button ? MAKELRESULT(button->Id(), DC_HASDEFID) : 0;
      return true;
    }
    case WM_COMMAND:
      // lParam 0 means no control sent the command, and a high word of 0 or 1 marks a menu or
      // accelerator. IDOK then presses the default button and IDCANCEL the cancel button.
      if (lParam == 0 && HIWORD(wParam) <= 1) {
        Button* button = LOWORD(wParam) == IDOK ? DefaultButton() : LOWORD(wParam) == IDCANCEL ? CancelButton() : nullptr;
        if (button) button->Click();
        result = 0;
        return true;
      }
      return false;
    default:
      return Control::OnMessage(message, wParam, lParam, result);
  }
}

}  // namespace kv::forms
