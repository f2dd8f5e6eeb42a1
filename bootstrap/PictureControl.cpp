/*
 * Draws a custom control either as a bitmap stretched over its client area or as a flat fill with
 * an optional frame, then lays its caption centred on top. It turns raw mouse messages into the
 * OnClick, OnMouseDown and OnMouseMove callbacks. Each setter stores its value and invalidates, so
 * the change shows at the next Paint. A click needs a left press on the control followed by a left
 * release; pressed_ carries that state between the two messages.
 */
#include "PictureControl.h"

#include <windowsx.h>

#include "Gdi.h"
#include "Win32Text.h"

namespace kv::bootstrap {

TPicture::TPicture(forms::Control& parent, std::string name) : forms::CustomControl(parent, std::move(name)) {}

void TPicture::SetFill(forms::Color fill, forms::Color frame) {
  fill_ = fill;
  frame_ = frame;
  Invalidate();
}

void TPicture::SetCaption(std::string_view caption) {
  SetText(caption);
  Invalidate();
}

void TPicture::SetBitmap(forms::UniqueBitmap bitmap) {
  bitmap_ = std::move(bitmap);
  Invalidate();
}

void TPicture::Paint(HDC dc, const RECT& client) {
  // With a bitmap, its own size is read so that StretchBlt can scale the whole source onto the
  // client rectangle, with HALFTONE smoothing the scaling. The bitmap is selected into the memory
  // DC only for the scope of the copy.
  if (bitmap_.Get()) {
    BITMAP info{};
    GetObjectW(bitmap_.Get(), sizeof info, &info);
    const forms::MemoryDc memory(dc);
    const forms::SelectObjectScope select(memory.Get(), bitmap_.Get());
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  } else {
    // A disabled button shows grey: it takes no click now.
    const forms::Color fill = Enabled() ? fill_ : forms::Color(RGB(160, 160, 160));
    const forms::UniqueBrush brush(CreateSolidBrush(forms::ToColorRef(fill)));
    FillRect(dc, &client, brush.Get());
    // clSystemFlag is the default frame colour and means no frame at all.
    if (frame_ != forms::clSystemFlag) {
      const forms::UniqueBrush frame(CreateSolidBrush(forms::ToColorRef(frame_)));
      FrameRect(dc, &client, frame.Get());
    }
  }
  // The caption is drawn last in both branches, over the bitmap or the fill, on a transparent
  // background so the picture shows around the letters.
  const std::wstring caption = win::Widen(Text());
  if (caption.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, forms::ToColorRef(Font().TextColor));
  RECT r = client;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool TPicture::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SETCURSOR:
      // Only a control set to the hand cursor answers WM_SETCURSOR itself; TRUE tells the system
      // the cursor is already set.
      if (handCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        result = TRUE;
        return true;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Buttons map to 0 for left, 1 for right and 2 for middle; only the left button arms a
      // click.
      if (message == WM_LBUTTONDOWN) pressed_ = true;
      if (OnMouseDown)
        OnMouseDown(message == WM_LBUTTONDOWN ? 0 : message == WM_RBUTTONDOWN ? 1 : 2, GET_X_LPARAM(lParam),
                    GET_Y_LPARAM(lParam));
      result = 0;
      return true;
    case WM_LBUTTONUP:
      // A release without an earlier left press on this control, such as a press made elsewhere
      // and dragged in, gives no OnClick.
      if (pressed_) {
        pressed_ = false;
        if (OnClick) OnClick();
      }
      result = 0;
      return true;
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove((wParam & MK_LBUTTON) != 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      result = 0;
      return true;
    default:
      break;
  }
  return forms::CustomControl::OnMessage(message, wParam, lParam, result);
}

}  // namespace kv::bootstrap
