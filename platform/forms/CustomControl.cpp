/*
 * Implements controls that paint themselves. CustomControl answers WM_ERASEBKGND by filling its
 * background and WM_PAINT by calling the virtual Paint, then the optional OnPaint callback, with
 * the control's font selected. Panel and Image override Paint, and their setters store the new
 * state and invalidate so that the next WM_PAINT redraws from it. Notebook keeps its pages as
 * child panels and shows only the active one.
 */
#include "CustomControl.h"

#include "Form.h"
#include "Win32Text.h"

namespace kv::forms {

// --- CustomControl ---------------------------------------------------------

CustomControl::CustomControl(Control& parent, std::string name) : Control(&parent, std::move(name)) {
  // Each control gets its own child window, 100 by 100 until it is laid out. CS_HREDRAW and
  // CS_VREDRAW repaint the whole control on any resize, so a centred caption follows the new size.
  CreateHandle(WindowClass(L"KvControl", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS), WS_CHILD | WS_VISIBLE,
               WS_EX_CONTROLPARENT, parent.Handle(), RECT{0, 0, 100, 100});
}

void CustomControl::Paint(HDC /*dc*/, const RECT& /*client*/) {}

bool CustomControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_PAINT: {
      PaintDc paint(Handle());
      const RECT client = ClientRect();
      // The saved state is declared after the paint DC and before the font scope. Destruction runs
      // in reverse order, so the font is deselected and the DC state restored before the paint DC
      // goes out of scope.
      SavedDcState state(paint.Get());
      SelectObjectScope font(paint.Get(), FontHandle());
      Paint(paint.Get(), client);
      if (OnPaint) OnPaint(paint.Get(), client);
      result = 0;
      return true;
    }
    default:
      return Control::OnMessage(message, wParam, lParam, result);
  }
}

// --- Panel -----------------------------------------------------------------

Panel::Panel(Control& parent, std::string name) : CustomControl(parent, std::move(name)) {}

void Panel::SetBevel(Bevel bevel) {
  bevel_ = bevel;
  Invalidate();
}

void Panel::SetCaption(std::string_view caption) {
  SetText(caption);
  Invalidate();
}

void Panel::Paint(HDC dc, const RECT& client) {
  RECT inside = client;
  if (bevel_ != Bevel::None) {
    // BF_ADJUST shrinks inside by the edge's width, so the caption centres within the bevel rather
    // than over it.
    DrawEdge(dc, &inside, bevel_ == Bevel::Raised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  const std::wstring caption = win::Widen(Text());
  if (caption.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(Font().TextColor));
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// --- Image -----------------------------------------------------------------

Image::Image(Control& parent, std::string name) : CustomControl(parent, std::move(name)) {}

void Image::SetIcon(HICON icon) {
  icon_ = icon;
  // An icon and a bitmap never show together: setting one drops the other, and Paint checks the
  // icon first.
  bitmap_.Reset();
  Invalidate();
}

void Image::SetBitmap(UniqueBitmap bitmap) {
  bitmap_ = std::move(bitmap);
  icon_ = nullptr;
  Invalidate();
}

void Image::Paint(HDC dc, const RECT& /*client*/) {
  if (icon_) {
    DrawIconEx(dc, 0, 0, icon_, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    return;
  }
  if (!bitmap_) return;
  BITMAP info{};
  GetObjectW(bitmap_.Get(), sizeof(info), &info);
  MemoryDc memory(dc);
  SelectObjectScope select(memory.Get(), bitmap_.Get());
  // The bitmap is copied unscaled at the top-left corner, at the width and height that GetObjectW
  // read.
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY);
}

// --- Notebook --------------------------------------------------------------

Notebook::Notebook(Control& parent, std::string name) : CustomControl(parent, std::move(name)) {}

Panel& Notebook::AddPage(std::string name) {
  Panel& page = Add<Panel>(std::move(name));
  pages_.push_back(&page);
  // The first page added becomes the active one and stays shown; every later page starts hidden.
  if (active_ < 0) {
    active_ = 0;
  } else {
    page.Hide();
  }
  page.SetAlign(Align::Client);
  return page;
}

int Notebook::PageIndexOf(std::string_view name) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->Name() == name) return static_cast<int>(i);
  return -1;
}

void Notebook::SetActivePage(int index) {
  if (index == active_ || index < 0 || index >= PageCount()) return;
  Panel& next = *pages_[static_cast<size_t>(index)];
  // The new page is shown before the old one hides, so there is no moment when every page is
  // hidden.
  next.Show();
  next.SetAlign(Align::Client);
  const int previous = active_;
  // active_ changes before the old page hides and before OnPageChanged runs, so both already see
  // the new index.
  active_ = index;
  if (previous >= 0) pages_[static_cast<size_t>(previous)]->Hide();
  if (OnPageChanged) OnPageChanged();
  // The page's work may have changed what takes input; a page that showed
  // another page meanwhile has had that page's focus placed already.
  if (index == active_)
    if (Form* form = ParentForm()) form->FocusFirstInput();
}

}  // namespace kv::forms
