// The base of every window of the forms layer: owns its HWND, has a Name that
// tests and the engine look controls up by, a parent, children, bounds, text,
// font, colour and alignment. Notifications that Windows sends to a parent
// (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, owner drawing) are handed back to the
// child object, so each control class handles its own events.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Graphics.h"
#include "ScreenLayout.h"

namespace kv::forms {

class Form;

enum class Align { None, Top, Bottom, Left, Right, Client };

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  HWND Handle() const { return hwnd_; }
  int Id() const { return id_; }
  const std::string& Name() const { return name_; }

  Control* Parent() const { return parent_; }
  // The form this control sits on; a form answers itself.
  Form* ParentForm();
  const std::vector<Control*>& Controls() const { return children_; }
  // This control or a descendant with the given name (depth first), or null.
  Control* FindControl(std::string_view name);
  template <class T>
  T* Find(std::string_view name) { return dynamic_cast<T*>(FindControl(name)); }
  // The object behind a window of this layer, or null.
  static Control* FromHandle(HWND hwnd);

  // Creates a child owned by this control: freed with it.
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto child = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *child;
    owned_.push_back(std::move(child));
    return ref;
  }

  // Bounds in the parent's client coordinates (a form: screen coordinates).
  virtual void SetBounds(int left, int top, int width, int height);
  void SetBounds(const layout::Rect& r) { SetBounds(r.left, r.top, r.width, r.height); }
  RECT BoundsRect() const;
  int Left() const { return BoundsRect().left; }
  int Top() const { return BoundsRect().top; }
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetHeight(int height);
  int ClientWidth() const;
  int ClientHeight() const;
  RECT ClientRect() const;

  // Aligned children are laid out again whenever this control's size changes.
  void SetAlign(Align align);
  Align GetAlign() const { return align_; }

  void SetText(std::string_view utf8);
  std::string Text() const;

  // The control's own visibility flag (a hidden parent does not clear it).
  bool Visible() const;
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool TabStop() const;
  void SetTabStop(bool tabStop);
  void SetFocus();
  // Whether the keyboard focus is on this control or one inside it.
  bool HoldsFocus() const;

  // Font: a control without its own font uses its parent's.
  void SetFont(const FontSpec& font);
  const FontSpec& Font() const;
  HFONT FontHandle() const;

  // Background colour: a control without its own colour uses its default
  // (most controls: the parent's colour; edit boxes and lists: clWindow).
  virtual void SetColor(Color color);
  Color BackgroundColor() const;

  void Invalidate();
  void Update();
  void Repaint();

 protected:
  Control(Control* parent, std::string name);

  // Makes the window. Classes of this layer (names starting "Kv") route
  // their messages to the object from creation on; system classes are
  // subclassed right after creation.
  void CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, HWND parentOrOwner,
                    const RECT& bounds);
  void SetStyleBit(DWORD bit, bool on);
  bool HasStyle(DWORD bit) const;

  // This window's own messages; return true when handled (result set).
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // What the window's own class (or the default procedure) answers.
  LRESULT DefaultAnswer(UINT message, WPARAM wParam, LPARAM lParam);
  // Notifications sent to the parent about this control.
  virtual void OnCommand(WORD /*code*/) {}
  virtual bool OnNotify(NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
  virtual bool OnDrawItem(DRAWITEMSTRUCT& /*item*/) { return false; }
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT& /*item*/) { return false; }
  // Colours of a system control's text and background; returns the brush.
  virtual HBRUSH OnCtlColor(HDC dc);
  virtual Color DefaultColor() const;

  // Registers (once) a window class of this layer and returns its name.
  static const wchar_t* WindowClass(const wchar_t* name, UINT classStyle);
  // Frees the owned children and the window; messages sent meanwhile are no
  // longer routed to this object. Derived windows call it in their
  // destructor so no handler runs on a half-destroyed object.
  void DestroyHandle();

  HBRUSH BackgroundBrush();
  void RealignChildren();
  // Fills the client area with the background colour (WM_ERASEBKGND).
  void EraseBackground(HDC dc);

 private:
  static LRESULT CALLBACK ClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT Route(Control* self, HWND hwnd, WNDPROC original, UINT message, WPARAM wParam,
                       LPARAM lParam);
  bool RouteChildNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void Attach(HWND hwnd);
  void Detach();
  void ApplyFont();
  // The focus this control held, hidden or disabled now, goes on to what its
  // form's focus rule chooses.
  void HandFocusOn();

  HWND hwnd_ = nullptr;
  WNDPROC originalProc_ = nullptr;  // set for subclassed system controls
  int id_;
  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  std::vector<std::unique_ptr<Control>> owned_;
  Align align_ = Align::None;
  std::optional<FontSpec> font_;
  UniqueFont fontHandle_;
  std::optional<Color> color_;
  UniqueBrush brush_;
  COLORREF brushColor_ = 0;
};

}  // namespace kv::forms
