// A top-level window of the program: caption, border, client size, show,
// show minimised, ShowModal with its own modal loop and modal result, Close
// with OnCloseQuery/OnClose, and OnActivate fired each time the form becomes
// the program's active form (not when the program as a whole regains focus).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Control.h"

namespace kv::forms {

class Button;

// Modal results, as the message dialog and the buttons return them.
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

enum class BorderStyle { Sizeable, Single, Dialog, None };
enum class CloseAction { None, Hide, Minimize };
enum class WindowState { Normal, Minimized };

class Form : public Control {
 public:
  explicit Form(Form* owner = nullptr, std::string name = {}, BorderStyle border = BorderStyle::Sizeable);
  ~Form() override;

  std::function<void()> OnCreate;
  std::function<void()> OnActivate;
  std::function<bool()> OnCloseQuery;  // false keeps the form open
  std::function<void(CloseAction&)> OnClose;

  void SetCaption(std::string_view caption) { SetText(caption); }
  std::string Caption() const { return Text(); }
  void SetBorderStyle(BorderStyle border);
  // Adds or removes the minimise box of a single or sizeable border.
  // Adds or removes the border icons: the system menu with the close box
  // (and the minimise and maximise boxes that go with it).
  void SetBorderIcons(bool on);
  void SetClientSize(int width, int height);
  // Centres the window on the work area of the primary monitor (the screen
  // less its task bars) and keeps it inside: never off its edges. One wider
  // than the work area keeps the side `keep` names in sight.
  void CenterOnScreen(layout::KeepInSight keep = layout::KeepInSight::TopLeft);
  // A design drawn in pixels for the forms' design font (FontSpec's default,
  // 8-point "MS Sans Serif" at 96 DPI), laid out for this form's font as the
  // screen shows it (the system's message font grows at 120 and 144 DPI):
  // dialog units.
  layout::DesignScale FontDesignScale() const;
  // The primary monitor's work area.
  static layout::Rect WorkArea();

  // Runs OnCreate once; Show and ShowModal call it before the first showing.
  void DoCreate();
  void SetVisible(bool visible) override;
  // How Show and ShowModal first show the form.
  void SetWindowState(WindowState state) { windowState_ = state; }
  bool Minimized() const;

  // Shows the form, disables the program's other windows and pumps messages
  // until a modal result is set and the close is allowed; returns the result.
  int ShowModal();
  bool Modal() const { return modal_; }
  int GetModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // A modal form gets mrCancel; otherwise OnCloseQuery, OnClose and the
  // close action (closing the main form terminates the application).
  void Close();
  bool CloseQuery();

  // The enabled, visible button marked Default / Cancel, if any.
  Button* DefaultButton();
  Button* CancelButton();

  // The form object of a top-level window of this layer, or null.
  static Form* FromFormHandle(HWND hwnd);

  // The focus rule of every form: the keyboard focus is on a shown, enabled
  // control of the form, never on one whose page or panel is hidden. Hiding
  // or disabling the control that holds it hands it on (Control), a page
  // change and the end of a busy panel place it again, and activation puts
  // back the control that held it only while that one may still hold it.
  //
  // Whether `control` may hold the focus: a window inside this form that is
  // shown and enabled, and every container between it and the form too.
  bool TakesFocus(HWND control) const;
  // Keeps a focus that may stay; otherwise FocusFirstInput.
  void SettleFocus();
  // The first control in tab order that takes the focus, else the default
  // button, else the first of the fallback controls that takes it, else the
  // form itself. While another window is active the choice waits for this
  // form's activation instead of taking the activation from that window.
  void FocusFirstInput();
  // Controls that take the focus when no input and no default button can
  // (buttons that Tab skips, such as a wizard's navigation buttons).
  void SetFocusFallbacks(std::vector<Control*> controls) { focusFallbacks_ = std::move(controls); }
  // Tab (or Shift+Tab) where no shown control of the form is a tab stop (a
  // page without input): the focus goes round the fallback controls that
  // take it, in their order on the screen, never onto a container. false
  // when the form has a tab stop: the dialog keys move the focus as usual.
  bool TabAmongFallbacks(bool backward);
  // After the dialog keys moved the focus: one that came to rest on a
  // container (a page, a panel) or the form itself goes to the first input.
  void LeaveNoFocusOnContainer();

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  Color DefaultColor() const override { return clBtnFace; }

 private:
  static DWORD StyleFor(BorderStyle border, bool minimizeBox, bool borderIcons = true);
  static DWORD ExStyleFor(BorderStyle border);
  void Activated();
  void CloseModal();
  HWND FirstFocusTarget();
  void PlaceFocus(HWND target);

  Form* owner_;
  BorderStyle border_;
  bool minimizeBox_ = true;
  bool borderIcons_ = true;
  WindowState windowState_ = WindowState::Normal;
  bool created_ = false;
  bool modal_ = false;
  int modalResult_ = mrNone;
  HWND lastFocus_ = nullptr;
  std::vector<Control*> focusFallbacks_;
};

}  // namespace kv::forms
