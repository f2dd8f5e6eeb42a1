/*
 * Owner-drawn check list built on ListBox. Each item's check and disabled flags are bits in the
 * list box's own item data: Data reads them and SetData writes them, then invalidates just that
 * item's rectangle so OnDrawItem repaints it. OnMessage turns a left click inside the box column,
 * or the space key, into Toggle. Toggle skips disabled items and then runs OnClickCheck. The
 * constructor sizes every row from the list font's text height.
 */
#include "CheckListBox.h"

#include <algorithm>

#include "Gdi.h"
#include "Win32Text.h"

namespace kv::forms {

namespace {

// The two flags are separate bits, so setting one keeps the other; item data of 0 means unchecked
// and enabled.
constexpr LPARAM kCheckedBit = 1;
constexpr LPARAM kDisabledBit = 2;
// Side of the drawn check box in pixels; it sits 2 pixels in from the item's left edge, inside the
// kBoxSpace column.
constexpr int kBoxSize = 13;

}  // namespace

CheckListBox::CheckListBox(Control& parent, std::string name)
    : ListBox(parent, std::move(name), static_cast<DWORD>(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)) {
  // Room for the box and the text line of the list's font.
  TEXTMETRICW metrics{};
  {
    const WindowDc dc(Handle());
    const SelectObjectScope font(dc.Get(), FontHandle());
    GetTextMetricsW(dc.Get(), &metrics);
  }
  // Row height is the larger of text height plus 4 and box size plus 4: a 16-pixel font gives 20,
  // while an 8-pixel font still gets 17 so the box fits.
  const int height = std::max<int>(metrics.tmHeight + 4, kBoxSize + 4);
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
}

CheckListBox::~CheckListBox() { DestroyHandle(); }

LPARAM CheckListBox::Data(int index) const {
  const LRESULT data = SendMessageW(Handle(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // An index the list box rejects reads as 0, so Checked of a bad index is false and ItemEnabled
  // rests on its own range check.
  return data == LB_ERR ? 0 : static_cast<LPARAM>(data);
}

void CheckListBox::SetData(int index, LPARAM data) {
  SendMessageW(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index), data);
  RepaintItem(index);
}

bool CheckListBox::Checked(int index) const { return (Data(index) & kCheckedBit) != 0; }

void CheckListBox::SetChecked(int index, bool checked) {
  // Out-of-range indices are ignored, so SetData never writes to an item that does not exist.
  if (index < 0 || index >= ItemCount()) return;
  const LPARAM data = Data(index);
  SetData(index, checked ? (data | kCheckedBit) : (data & ~kCheckedBit));
}

bool CheckListBox::ItemEnabled(int index) const {
  return index >= 0 && index < ItemCount() && (Data(index) & kDisabledBit) == 0;
}

void CheckListBox::SetItemEnabled(int index, bool enabled) {
  if (index < 0 || index >= ItemCount()) return;
  const LPARAM data = Data(index);
  SetData(index, enabled ? (data & ~kDisabledBit) : (data | kDisabledBit));
}

void CheckListBox::Toggle(int index) {
  // ItemEnabled also rejects indices outside the list, so such an index neither flips anything nor
  // runs OnClickCheck.
  if (!ItemEnabled(index)) return;
  SetChecked(index, !Checked(index));
  if (OnClickCheck) OnClickCheck();
}

void CheckListBox::RepaintItem(int index) {
  RECT rect{};
  if (SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) != LB_ERR) {
    InvalidateRect(Handle(), &rect, TRUE);
  }
}

bool CheckListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    // Scrolled sideways, the boxes have moved left with the items.
    const int x = static_cast<short>(LOWORD(lParam)) + GetScrollPos(Handle(), SB_HORZ);
    const LRESULT hit = SendMessageW(Handle(), LB_ITEMFROMPOINT, 0, lParam);
    // LB_ITEMFROMPOINT gives the index in the low word and a nonzero high word when the point lies
    // outside every item, so a click below the last item toggles nothing.
    const int index = static_cast<int>(LOWORD(hit));
    // The list box still selects the item afterwards, as for any click.
    if (HIWORD(hit) == 0 && x < kBoxSpace) Toggle(index);
  } else if (message == WM_KEYDOWN && wParam == VK_SPACE) {
    // Space flips the selected item and is consumed, so the list box itself never sees the key.
    Toggle(ItemIndex());
    result = 0;
    return true;
  } else if (message == WM_CHAR && wParam == L' ') {
    result = 0;  // the key was the box's, not a search for an item
    return true;
  }
  return ListBox::OnMessage(message, wParam, lParam, result);
}

bool CheckListBox::OnDrawItem(DRAWITEMSTRUCT& item) {
  // An itemID of -1 means there is no item to paint.
  if (item.itemID == static_cast<UINT>(-1)) return true;
  const int index = static_cast<int>(item.itemID);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // A disabled list greys every item, even one whose own flag is enabled.
  const bool enabled = ItemEnabled(index) && IsWindowEnabled(Handle());
  HDC dc = item.hDC;

  RECT boxArea = item.rcItem;
  boxArea.right = boxArea.left + kBoxSpace;
  FillRect(dc, &boxArea, GetSysColorBrush(COLOR_WINDOW));
  // The box is centred vertically: in a 20-pixel row its top is the row top plus (20 - 13) / 2 =
  // 3.
  const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - kBoxSize) / 2;
  RECT box{item.rcItem.left + 2, top, item.rcItem.left + 2 + kBoxSize, top + kBoxSize};
  UINT state = DFCS_BUTTONCHECK;
  if (Checked(index)) state |= DFCS_CHECKED;
  if (!enabled) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);

  // The text: its rectangle filled, the caption at 1 pixel from its left
  // and 2 from its top.
  RECT text = item.rcItem;
  text.left += kBoxSpace;
  FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  {
    const SelectObjectScope font(dc, FontHandle());
    const std::wstring caption = win::Widen(Item(index));
    TextOutW(dc, text.left + 1, text.top + 2, caption.c_str(), static_cast<int>(caption.size()));
  }
  // The focus rectangle covers only the text part, not the box column.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
  return true;
}

}  // namespace kv::forms
