/*
 * Base window behaviour for the forms layer: creating windows, routing messages from Windows back
 * to objects, the parent/child tree, layout, fonts, colours, visibility and focus hand-off. A
 * window is tied to its object by a window property set in Attach and removed in Detach.
 * Kv-prefixed classes attach at WM_NCCREATE through the create parameter; system classes attach
 * after CreateWindowExW and are subclassed to SubclassProc. Both window procedures funnel into
 * Route, which lets child notifications reach the child first, then OnMessage, then the original
 * or default procedure.
 */
#include "Control.h"

#include <atomic>
#include <map>
#include <stdexcept>

#include "Application.h"
#include "Form.h"
#include "Win32Text.h"

namespace kv::forms {

namespace {

// Property that holds the Control pointer; FromHandle reads it, so a window without it has no
// object of this layer.
constexpr const wchar_t* kControlProperty = L"KvFormsControl";

int NextControlId() {
  // Above IDOK..IDHELP so a dialog command is never taken for a control.
  static std::atomic<int> next{1000};
  // Each control takes the next id, which is also its child window id; the counter is atomic, so
  // two constructions never share an id.
  return next++;
}

}  // namespace

const wchar_t* Control::WindowClass(const wchar_t* name, UINT classStyle) {
  // Registration is remembered per name so RegisterClassExW runs once. The returned pointer is the
  // caller's own string, which must outlive its use.
  static std::map<std::wstring, bool> registered;
  if (!registered[name]) {
    Application::Instance();  // common controls initialised first
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &Control::ClassProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    // A failure caused only by the class already existing counts as success; any other failure
    // throws with the class name and the system's error text.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw std::runtime_error("Az ablakoszt\xC3\xA1ly nem regisztr\xC3\xA1lhat\xC3\xB3: " + win::Narrow(name) + " (" +
                               win::ErrorText(GetLastError()) + ")");
    registered[name] = true;
  }
  return name;
}

Control::Control(Control* parent, std::string name) : id_(NextControlId()), name_(std::move(name)), parent_(parent) {
  // The parent's child list keeps construction order, which is the order RealignChildren lays out
  // and FindControl searches.
  if (parent_) parent_->children_.push_back(this);
}

Control::~Control() {
  DestroyHandle();
  // Surviving children are orphaned so that their own destructors do not unlink from this object
  // after it is gone.
  for (Control* child : children_) child->parent_ = nullptr;
  children_.clear();
  if (parent_) std::erase(parent_->children_, this);
}

void Control::DestroyHandle() {
  // Owned children go first, while this window still exists.
  owned_.clear();
  if (hwnd_) {
    HWND hwnd = hwnd_;
    // Detach runs before DestroyWindow so the messages sent during destruction no longer reach
    // this object, and a subclassed control gets its original procedure back.
    Detach();
    DestroyWindow(hwnd);
  }
}

void Control::CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, HWND parentOrOwner,
                           const RECT& bounds) {
  // Only Kv-prefixed classes receive the object through lpCreateParams, which ClassProc relies on
  // at WM_NCCREATE.
  const bool ownClass = wcsncmp(className, L"Kv", 2) == 0;
  const bool child = (style & WS_CHILD) != 0;
  // A child window's menu parameter is its control id, the value that WM_COMMAND and
  // WM_MEASUREITEM carry back.
  HWND hwnd = CreateWindowExW(exStyle, className, L"", style, bounds.left, bounds.top, bounds.right - bounds.left,
                              bounds.bottom - bounds.top, parentOrOwner,
                              child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)) : nullptr,
                              GetModuleHandleW(nullptr), ownClass ? this : nullptr);
  if (!hwnd) {
    // Without a display the system gives no reason; "completed successfully"
    // would only mislead.
    const DWORD code = GetLastError();
    throw std::runtime_error("Az ablak nem hozhat\xC3\xB3 l\xC3\xA9tre: " + name_ + " (" +
                             (code ? win::ErrorText(code) : std::string("a rendszer nem nevezte meg az ok\xC3\xA1t")) + ")");
  }
  if (!ownClass) {
    Attach(hwnd);
    // Messages sent during CreateWindowExW reach only the system class; the object sees messages
    // from this point on.
    originalProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::SubclassProc)));
  }
  ApplyFont();
  // An aligned control takes its place among its siblings as soon as it has a window.
  if (parent_ && align_ != Align::None) parent_->RealignChildren();
}

void Control::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  SetPropW(hwnd, kControlProperty, this);
}

void Control::Detach() {
  if (!hwnd_) return;
  RemovePropW(hwnd_, kControlProperty);
  // Restoring the system procedure means later messages no longer pass through SubclassProc, which
  // would find no object.
  if (originalProc_) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc_));
  hwnd_ = nullptr;
}

Control* Control::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<Control*>(GetPropW(hwnd, kControlProperty)) : nullptr;
}

LRESULT CALLBACK Control::ClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Control*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // WM_NCCREATE is the first message that carries the create parameter; any message before it
    // finds no object and gets default handling.
    self->Attach(hwnd);
  }
  return Route(FromHandle(hwnd), hwnd, nullptr, message, wParam, lParam);
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* self = FromHandle(hwnd);
  WNDPROC original = self ? self->originalProc_ : nullptr;
  // A detached window, or one with no saved procedure, gets default handling.
  if (!original) return DefWindowProcW(hwnd, message, wParam, lParam);
  return Route(self, hwnd, original, message, wParam, lParam);
}

// Every message of every window of the layer passes here; nothing thrown by a
// handler may cross back into Windows, so it goes to the application's hook.
LRESULT Control::Route(Control* self, HWND hwnd, WNDPROC original, UINT message, WPARAM wParam, LPARAM lParam) {
  auto fallback = [&] {
    return original ? CallWindowProcW(original, hwnd, message, wParam, lParam)
                    : DefWindowProcW(hwnd, message, wParam, lParam);
  };
  if (!self) return fallback();
  if (message == WM_NCDESTROY) {
    // On the window's last message the object lets go of the handle first, so nothing routes to it
    // afterwards.
    self->Detach();
    return fallback();
  }
  // A child window goes only with its parent: a close that reaches it (a
  // multi-line edit passes Escape on as WM_CLOSE to its parent) would
  // otherwise destroy a page panel and all it holds for the rest of the run.
  if (message == WM_CLOSE && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
  try {
    LRESULT result = 0;
    // A notification about a child is answered by that child first; only otherwise does this
    // window's OnMessage see it.
    if (self->RouteChildNotification(message, wParam, lParam, result)) return result;
    if (self->OnMessage(message, wParam, lParam, result)) return result;
  } catch (...) {
    Application::Instance().HandleCurrentException();
    // A handler that throws answers 0, and the message then skips the default procedure.
    return 0;
  }
  return fallback();
}

bool Control::RouteChildNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      // A menu or accelerator WM_COMMAND has lParam 0, finds no child, and goes on to OnMessage;
      // child != this stops a control from routing to itself.
      if (Control* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
        child->OnCommand(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      Control* child = FromHandle(header->hwndFrom);
      return child && child != this && child->OnNotify(*header, result);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (Control* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
        result = reinterpret_cast<LRESULT>(child->OnCtlColor(reinterpret_cast<HDC>(wParam)));
        // A null brush from the child counts as not handled, so the default colouring applies.
        return result != 0;
      }
      return false;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      Control* child = FromHandle(item->hwndItem);
      if (child && child != this && child->OnDrawItem(*item)) {
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Measure requests carry only an id, so the child is found by its id among this window's
      // children.
      Control* child = FromHandle(GetDlgItem(hwnd_, static_cast<int>(item->CtlID)));
      if (child && child != this && child->OnMeasureItem(*item)) {
        result = TRUE;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool Control::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& /*result*/) {
  // A resize re-lays the aligned children and still returns false, so the default procedure runs
  // too.
  if (message == WM_SIZE) RealignChildren();
  return false;
}

LRESULT Control::DefaultAnswer(UINT message, WPARAM wParam, LPARAM lParam) {
  return originalProc_ ? CallWindowProcW(originalProc_, hwnd_, message, wParam, lParam)
                       : DefWindowProcW(hwnd_, message, wParam, lParam);
}

HBRUSH Control::OnCtlColor(HDC dc) {
  SetTextColor(dc, ToColorRef(Font().TextColor));
  SetBkColor(dc, ToColorRef(BackgroundColor()));
  return BackgroundBrush();
}

Color Control::DefaultColor() const { return parent_ ? parent_->BackgroundColor() : clBtnFace; }

HBRUSH Control::BackgroundBrush() {
  const COLORREF color = ToColorRef(BackgroundColor());
  // The brush is cached and remade only when the colour changes, so repeated colour replies do not
  // create new brushes.
  if (!brush_ || brushColor_ != color) {
    brush_.Reset(CreateSolidBrush(color));
    brushColor_ = color;
  }
  return brush_.Get();
}

void Control::EraseBackground(HDC dc) {
  RECT rect;
  GetClientRect(hwnd_, &rect);
  FillRect(dc, &rect, BackgroundBrush());
}

Form* Control::ParentForm() {
  Control* c = this;
  while (c->parent_) c = c->parent_;
  // Null when the top of the chain is not a Form, including a control orphaned when its parent was
  // destroyed.
  return dynamic_cast<Form*>(c);
}

Control* Control::FindControl(std::string_view name) {
  // Depth first, this control before its children; when names repeat, the first match wins.
  if (name_ == name) return this;
  for (Control* child : children_)
    if (Control* found = child->FindControl(name)) return found;
  return nullptr;
}

void Control::SetBounds(int left, int top, int width, int height) {
  if (hwnd_) MoveWindow(hwnd_, left, top, width, height, TRUE);
}

RECT Control::BoundsRect() const {
  RECT rect{};
  if (!hwnd_) return rect;
  GetWindowRect(hwnd_, &rect);
  // Only child windows are mapped to their parent's client coordinates; top-level windows stay in
  // screen coordinates.
  if (HWND parent = GetParent(hwnd_); parent && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int Control::Width() const {
  const RECT r = BoundsRect();
  return r.right - r.left;
}

int Control::Height() const {
  const RECT r = BoundsRect();
  return r.bottom - r.top;
}

// Each setter reads the other three bounds back from the window, so without a window nothing
// changes.
void Control::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void Control::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void Control::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

RECT Control::ClientRect() const {
  RECT rect{};
  if (hwnd_) GetClientRect(hwnd_, &rect);
  return rect;
}

// A client rectangle starts at 0,0, so its right and bottom are the width and height.
int Control::ClientWidth() const { return ClientRect().right; }
int Control::ClientHeight() const { return ClientRect().bottom; }

void Control::SetAlign(Align align) {
  align_ = align;
  if (parent_) parent_->RealignChildren();
}

void Control::RealignChildren() {
  if (!hwnd_) return;
  RECT free = ClientRect();
  // Passes run in this order: all Top children, then Bottom, Left, Right and Client, each cutting
  // a strip from the remaining free rectangle. Example: with a 400x300 client area, a Top child 30
  // high and a Left child 100 wide, Top gets 0,0 400x30, Left gets 0,30 100x270 and Client gets
  // 100,30 300x270. Hidden children take no room.
  for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (Control* child : children_) {
      if (child->align_ != pass || !child->Visible()) continue;
      const int w = child->Width(), h = child->Height();
      switch (pass) {
        case Align::Top:
          child->SetBounds(free.left, free.top, free.right - free.left, h);
          free.top += h;
          break;
        case Align::Bottom:
          child->SetBounds(free.left, free.bottom - h, free.right - free.left, h);
          free.bottom -= h;
          break;
        case Align::Left:
          child->SetBounds(free.left, free.top, w, free.bottom - free.top);
          free.left += w;
          break;
        case Align::Right:
          child->SetBounds(free.right - w, free.top, w, free.bottom - free.top);
          free.right -= w;
          break;
        case Align::Client:
          // Client does not shrink the free rectangle, so several Client children overlap on the
          // same remaining area.
          child->SetBounds(free.left, free.top, free.right - free.left, free.bottom - free.top);
          break;
        case Align::None:
          break;
      }
    }
  }
}

void Control::SetText(std::string_view utf8) {
  if (hwnd_) SetWindowTextW(hwnd_, win::Widen(utf8).c_str());
}

std::string Control::Text() const {
  if (!hwnd_) return {};
  // The buffer has room for the terminator; the resize keeps only the characters GetWindowTextW
  // copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return win::Narrow(text);
}

bool Control::Visible() const { return HasStyle(WS_VISIBLE); }

void Control::SetVisible(bool visible) {
  if (!hwnd_ || Visible() == visible) return;
  // Focus is read before the window is hidden, so the hand-off knows this control held it.
  const bool hadFocus = !visible && HoldsFocus();
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  if (parent_ && align_ != Align::None) parent_->RealignChildren();
  // A hidden control never keeps the focus: its keys would go where no one sees.
  if (hadFocus) HandFocusOn();
}

bool Control::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Control::SetEnabled(bool enabled) {
  if (!hwnd_) return;
  const bool hadFocus = !enabled && HoldsFocus();
  EnableWindow(hwnd_, enabled);
  if (hadFocus) HandFocusOn();
}

bool Control::HoldsFocus() const {
  HWND focus = GetFocus();
  return hwnd_ && focus && (focus == hwnd_ || IsChild(hwnd_, focus));
}

void Control::HandFocusOn() {
  Control* root = this;
  while (root->parent_) root = root->parent_;
  // A form or a control not on any form does nothing; otherwise the form's focus rule picks the
  // new focus.
  if (Form* form = dynamic_cast<Form*>(root); form && form != this) form->SettleFocus();
}

bool Control::TabStop() const { return HasStyle(WS_TABSTOP); }
void Control::SetTabStop(bool tabStop) { SetStyleBit(WS_TABSTOP, tabStop); }

void Control::SetStyleBit(DWORD bit, bool on) {
  if (!hwnd_) return;
  const LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
  // Without a window the bit is not remembered, so style changes must come after creation.
  SetWindowLongW(hwnd_, GWL_STYLE, on ? (style | static_cast<LONG>(bit)) : (style & ~static_cast<LONG>(bit)));
}

bool Control::HasStyle(DWORD bit) const {
  // True only when every bit of the argument is set.
  return hwnd_ && (static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)) & bit) == bit;
}

void Control::SetFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}

void Control::SetFont(const FontSpec& font) {
  // The handle is made before any member changes, so if Create throws the old font stays in place.
  UniqueFont handle = font.Create();
  font_ = font;
  fontHandle_ = std::move(handle);
  ApplyFont();
}

const FontSpec& Control::Font() const {
  if (font_) return *font_;
  if (parent_) return parent_->Font();
  static const FontSpec fallback;
  return fallback;
}

HFONT Control::FontHandle() const {
  if (fontHandle_) return fontHandle_.Get();
  if (parent_) return parent_->FontHandle();
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void Control::ApplyFont() {
  if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), TRUE);
  for (Control* child : children_)
    if (!child->font_) child->ApplyFont();
}

void Control::SetColor(Color color) {
  color_ = color;
  Invalidate();
}

Color Control::BackgroundColor() const { return color_ ? *color_ : DefaultColor(); }

void Control::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Control::Update() {
  if (hwnd_) UpdateWindow(hwnd_);
}

void Control::Repaint() {
  // Invalidate followed by Update paints at once instead of waiting for the message loop.
  Invalidate();
  Update();
}

}  // namespace kv::forms
