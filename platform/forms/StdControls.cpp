/*
 * Implements the standard Win32 controls of the forms layer: labels, push buttons, check and radio
 * boxes, single- and multi-line edits, combo and list boxes, progress bars and group boxes. Each
 * one creates its system window in the constructor and then works by sending it messages.
 * Notifications come back through OnCommand and OnMessage overrides, which turn them into
 * callbacks such as OnClick and OnChange. Combo and list boxes share ItemsControl, which sends the
 * message set chosen at construction. ListBox recomputes its horizontal scroll extent lazily, on
 * the first paint after its items change.
 */
#include "StdControls.h"

#include <commctrl.h>

#include <algorithm>

#include "Form.h"
#include "Gdi.h"
#include "TextFit.h"
#include "Win32Text.h"

namespace kv::forms {

namespace {

// The starting size, 100 by 24, for controls that have no size of their own.
constexpr RECT kDefaultBounds{0, 0, 100, 24};

HWND ParentHandle(Control& parent) { return parent.Handle(); }

}  // namespace

// --- Label -----------------------------------------------------------------

Label::Label(Control& parent, std::string name, std::string_view caption) : Control(&parent, std::move(name)) {
  // SS_LEFTNOWORDWRAP is the same type that UpdateStyle picks when no option is set.
  CreateHandle(L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, ParentHandle(parent), kDefaultBounds);
  SetText(caption);
}

void Label::UpdateStyle() {
  // The static type is one value inside SS_TYPEMASK, not a set of independent bits. The whole
  // field is cleared first, because otherwise the old and new types would OR into some other type.
  SetStyleBit(SS_TYPEMASK, false);
  DWORD type = SS_LEFTNOWORDWRAP;
  // Fit-lines wins over alignment, and alignment wins over word wrap. For example, a centred label
  // with word wrap on gets SS_CENTER.
  if (fitLines_)
    type = SS_OWNERDRAW;
  else if (alignment_ == TextAlignment::Center)
    type = SS_CENTER;
  else if (alignment_ == TextAlignment::Right)
    type = SS_RIGHT;
  else if (wordWrap_)
    type = SS_LEFT;
  SetStyleBit(type, true);
  SetStyleBit(SS_NOPREFIX, !showAccelChar_);
  // A wrapped text breaks a word longer than a line instead of cutting it.
  SetStyleBit(SS_EDITCONTROL, wordWrap_ && !fitLines_);
  // Owner drawing does its own fitting, so end ellipsis and edit-style breaking are off for it.
  SetStyleBit(SS_ENDELLIPSIS, endEllipsis_ && !fitLines_);
  Invalidate();
}

void Label::SetEndEllipsis(bool on) {
  endEllipsis_ = on;
  UpdateStyle();
}

void Label::SetFitLines(bool on) {
  fitLines_ = on;
  UpdateStyle();
}

bool Label::OnDrawItem(DRAWITEMSTRUCT& item) {
  // Only fit-lines labels paint here. Returning false leaves the WM_DRAWITEM to other handling.
  if (!fitLines_) return false;
  HDC dc = item.hDC;
  const RECT area = item.rcItem;
  // A transparent label leaves the parent's background under it.
  if (!transparent_) FillRect(dc, &area, BackgroundBrush());
  SelectObjectScope font(dc, FontHandle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(Font().TextColor));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // Kept at least 1 so the division below cannot divide by zero.
  const int lineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
  const int width = area.right - area.left;
  // The number of lines that fit the height, and never fewer than one. Example: 40 pixels with
  // 13-pixel lines gives 3.
  const int maxLines = std::max(1, static_cast<int>(area.bottom - area.top) / lineHeight);
  const auto measure = [dc](std::wstring_view piece) {
    SIZE size{};
    GetTextExtentPoint32W(dc, piece.data(), static_cast<int>(piece.size()), &size);
    return static_cast<int>(size.cx);
  };
  const UINT align = alignment_ == TextAlignment::Center  ? DT_CENTER
                     : alignment_ == TextAlignment::Right ? DT_RIGHT
                                                          : DT_LEFT;
  int top = area.top;
  // FitLines gets the width, the line count and a measure taken in this context with the label's
  // font. Each line it returns is drawn on its own row, one line height below the last.
  for (const std::wstring& line : text::FitLines(win::Widen(Text()), width, maxLines, measure)) {
    RECT row{area.left, top, area.right, top + lineHeight};
    // An & is drawn as it is here, whatever showAccelChar_ holds.
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &row, align | DT_SINGLELINE | DT_NOPREFIX);
    top += lineHeight;
  }
  return true;
}

void Label::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  UpdateStyle();
}

void Label::SetAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  UpdateStyle();
}

void Label::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

void Label::SetTextAndRepaint(std::string_view caption) {
  SetText(caption);
  if (transparent_ && Parent()) {
    // The old text is only gone once the parent paints behind the label again.
    RECT rect = BoundsRect();
    // The parent's area is erased and repainted with its children, and the update happens now, so
    // the old text is wiped before the new text shows.
    RedrawWindow(Parent()->Handle(), &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  } else {
    Repaint();
  }
}

HBRUSH Label::OnCtlColor(HDC dc) {
  // Transparent mode plus the stock null brush makes the static draw only its text over the
  // parent.
  if (!transparent_) return Control::OnCtlColor(dc);
  SetTextColor(dc, ToColorRef(Font().TextColor));
  SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// --- Button ----------------------------------------------------------------

Button::Button(Control& parent, std::string name, std::string_view caption) : Control(&parent, std::move(name)) {
  CreateHandle(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, ParentHandle(parent),
               RECT{0, 0, 75, 25});
  SetText(caption);
}

void Button::Click() {
  // The form's modal result is set before OnClick runs, and the form is looked up again on each
  // click.
  if (Form* form = ParentForm()) form->SetModalResult(modalResult_);
  if (OnClick) OnClick();
}

void Button::SetDefault(bool on) {
  default_ = on;
  // TRUE repaints the button with its new style at once.
  SendMessageW(Handle(), BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Button::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

// --- CheckBox --------------------------------------------------------------

CheckBox::CheckBox(Control& parent, std::string name, std::string_view caption)
    : CheckBox(parent, std::move(name), caption, BS_AUTOCHECKBOX) {}

CheckBox::CheckBox(Control& parent, std::string name, std::string_view caption, DWORD buttonStyle)
    : Control(&parent, std::move(name)) {
  // buttonStyle picks the auto check box or the auto radio button, and the system then toggles the
  // state itself on a click.
  CreateHandle(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | buttonStyle, 0, ParentHandle(parent), kDefaultBounds);
  SetText(caption);
}

RadioButton::RadioButton(Control& parent, std::string name, std::string_view caption)
    : CheckBox(parent, std::move(name), caption, BS_AUTORADIOBUTTON) {}

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
  // Setting the state the box already has does nothing and raises no OnClick. A real change raises
  // OnClick, just as a user click does.
  if (Checked() == checked) return;
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnClick) OnClick();
}

void CheckBox::OnCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

// --- Edit and Memo ---------------------------------------------------------

Edit::Edit(Control& parent, std::string name)
    : Edit(parent, std::move(name), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL) {}

Edit::Edit(Control& parent, std::string name, DWORD style) : Control(&parent, std::move(name)) {
  CreateHandle(L"EDIT", style, WS_EX_CLIENTEDGE, ParentHandle(parent), kDefaultBounds);
}

void Edit::SetReadOnly(bool readOnly) { SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0); }
// Read from the window style, which EM_SETREADONLY updates.
bool Edit::ReadOnly() const { return HasStyle(ES_READONLY); }

void Edit::SetUpperCase(bool upperCase) {
  SetStyleBit(ES_UPPERCASE, upperCase);
  if (upperCase) SetText(Text());  // what is already there is turned too
}

void Edit::SetPasswordChar(wchar_t c) {
  SendMessageW(Handle(), EM_SETPASSWORDCHAR, c, 0);
  // Repainted so the text already there shows with the new masking character.
  Invalidate();
}

void Edit::SetDigitsOnly(bool on) {
  digitsOnly_ = on;
  // digitsOnly_ also turns on the paste filter in OnMessage.
  SetStyleBit(ES_NUMBER, on);
}

bool Edit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!digitsOnly_ || message != WM_PASTE) return Control::OnMessage(message, wParam, lParam, result);
  // The box refuses typed keys that are no digits; a paste it would take
  // whole, so only the digits of the clipboard's text go in.
  std::wstring digits;
  if (OpenClipboard(Handle())) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
        // Example: clipboard text "12-34 a" inserts "1234". Minus signs and spaces are dropped as
        // well.
        for (const wchar_t* c = text; *c; ++c)
          if (*c >= L'0' && *c <= L'9') digits += *c;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  // A clipboard with no digits leaves the box as it is. TRUE makes the paste undoable.
  if (!digits.empty()) SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(digits.c_str()));
  // Counting the message as handled keeps the default paste from running as well.
  result = 0;
  return true;
}

void Edit::OnCommand(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange();
}

Memo::Memo(Control& parent, std::string name)
    : Edit(parent, std::move(name),
           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) {}

bool Memo::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The system's multi-line edit answers Escape with a close of its parent,
  // which is a page or a panel, never the window: the key is the window's.
  if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE) {
    result = 0;
    return true;
  }
  if (message != WM_GETDLGCODE) return Edit::OnMessage(message, wParam, lParam, result);
  // The default answer is kept, and only the want flags are trimmed for the keys that are passed
  // on.
  result = DefaultAnswer(message, wParam, lParam);
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  // Without a message, or for anything other than a key-down, the default answer stands.
  if (!msg || msg->message != WM_KEYDOWN) return true;
  // A box the user cannot type in has no use for Tab or Enter, and Ctrl+Tab
  // leaves any box: they move on to the next control (Shift: the one before)
  // and press the window's button. Escape is the window's in every box.
  const bool passOn = msg->wParam == VK_ESCAPE ||
                      (msg->wParam == VK_TAB && (ReadOnly() || (GetKeyState(VK_CONTROL) & 0x8000))) ||
                      (msg->wParam == VK_RETURN && ReadOnly());
  // Example: Ctrl+Tab in an editable memo loses DLGC_WANTTAB and moves focus, while plain Tab is
  // still typed into the box.
  if (passOn) result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
  return true;
}

std::vector<std::string> Memo::Lines() const {
  std::vector<std::string> lines;
  const std::string text = Text();
  // Empty text gives no lines at all.
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // A trailing CRLF adds no empty last line: "a\r\nb\r\n" and "a\r\nb" both give {a, b}.
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void Memo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  // Every line gets a CRLF, the last one too, and Lines reads this back without an empty extra
  // line.
  for (const auto& line : lines) text += line + "\r\n";
  SetText(text);
}

void Memo::AddLine(std::string_view line) {
  const int length = GetWindowTextLengthW(Handle());
  std::wstring insert = win::Widen(line);
  if (length > 0) {
    const std::string text = Text();
    // A break is added first when the text does not already end in one, so the new line never
    // joins the last one.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) insert = L"\r\n" + insert;
  }
  insert += L"\r\n";
  // An empty selection at the end appends without touching the existing text. EM_SCROLLCARET then
  // brings the new line into view.
  SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
  SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

// --- Combo and list boxes --------------------------------------------------

namespace {

const ItemsControl::Messages& ComboMessages() {
  // The order must follow the members of Messages as the methods below use them: add, insert,
  // remove, reset, count, text length, text, get selection, set selection, selection changed.
  static const ItemsControl::Messages m{CB_ADDSTRING,  CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                        CB_GETCOUNT,   CB_GETLBTEXTLEN, CB_GETLBTEXT,    CB_GETCURSEL,
                                        CB_SETCURSEL,  CBN_SELCHANGE};
  return m;
}

const ItemsControl::Messages& ListMessages() {
  static const ItemsControl::Messages m{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                        LB_GETCOUNT,  LB_GETTEXTLEN,   LB_GETTEXT,      LB_GETCURSEL,
                                        LB_SETCURSEL, LBN_SELCHANGE};
  return m;
}

}  // namespace

ItemsControl::ItemsControl(Control& parent, std::string name, const Messages& messages)
    : Control(&parent, std::move(name)), messages_(messages) {}

int ItemsControl::AddItem(std::string_view text) {
  const std::wstring wide = win::Widen(text);
  const int index = static_cast<int>(SendMessageW(Handle(), messages_.add, 0, reinterpret_cast<LPARAM>(wide.c_str())));
  // ItemAdded and ItemsRemoved are hooks. ListBox uses them to mark its extent stale.
  ItemAdded(text);
  return index;
}

void ItemsControl::InsertItem(int index, std::string_view text) {
  const std::wstring wide = win::Widen(text);
  SendMessageW(Handle(), messages_.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.c_str()));
  ItemAdded(text);
}

void ItemsControl::DeleteItem(int index) {
  SendMessageW(Handle(), messages_.remove, static_cast<WPARAM>(index), 0);
  ItemsRemoved();
}

void ItemsControl::ClearItems() {
  SendMessageW(Handle(), messages_.reset, 0, 0);
  ItemsRemoved();
}
int ItemsControl::ItemCount() const { return static_cast<int>(SendMessageW(Handle(), messages_.count, 0, 0)); }

std::string ItemsControl::Item(int index) const {
  const LRESULT length = SendMessageW(Handle(), messages_.textLength, static_cast<WPARAM>(index), 0);
  // A bad index gives a negative error result, which yields an empty string.
  if (length < 0) return {};
  // The extra character leaves room for the terminator the control writes.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got =
      SendMessageW(Handle(), messages_.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  // The size is trimmed to the copied count, which drops the terminator. An error leaves the
  // string empty.
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return win::Narrow(text);
}

std::vector<std::string> ItemsControl::Items() const {
  std::vector<std::string> items;
  // Each Item sends two messages, so reading n items sends 2n + 1 messages.
  for (int i = 0, n = ItemCount(); i < n; ++i) items.push_back(Item(i));
  return items;
}

void ItemsControl::SetItems(const std::vector<std::string>& items) {
  ClearItems();
  for (const auto& item : items) AddItem(item);
}

void ItemsControl::BeginUpdate() {
  // Turning drawing back on sets the visible style: only a visible control
  // has it turned off.
  if (redrawOff_ || (GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE) == 0) return;
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  redrawOff_ = true;
}

void ItemsControl::EndUpdate() {
  // Only undoes a BeginUpdate that really turned drawing off. Calls do not nest: one EndUpdate
  // ends every BeginUpdate.
  if (!redrawOff_) return;
  redrawOff_ = false;
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  // Nothing was drawn while drawing was off, so everything is erased and repainted.
  InvalidateRect(Handle(), nullptr, TRUE);
}

int ItemsControl::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), messages_.getSelection, 0, 0)); }

void ItemsControl::SetItemIndex(int index) {
  SendMessageW(Handle(), messages_.setSelection, static_cast<WPARAM>(index), 0);
}

int ItemsControl::IndexOf(std::string_view text) const {
  // A linear search for an exact, case-sensitive match. The first match wins.
  for (int i = 0, n = ItemCount(); i < n; ++i)
    if (Item(i) == text) return i;
  return -1;
}

void ItemsControl::OnCommand(WORD code) {
  if (code == messages_.selectionChanged && OnChange) OnChange();
}

ComboBox::ComboBox(Control& parent, std::string name, ComboStyle style)
    : ItemsControl(parent, std::move(name), ComboMessages()) {
  // DropDownList only lets the user pick an item. The other style adds an editable box that
  // scrolls sideways.
  const DWORD kind = style == ComboStyle::DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL;
  CreateHandle(L"COMBOBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | kind, 0, ParentHandle(parent),
               RECT{0, 0, 145, 200});
}

void ComboBox::SetBounds(int left, int top, int width, int height) {
  const auto itemHeight = static_cast<int>(SendMessageW(Handle(), CB_GETITEMHEIGHT, 0, 0));
  // A combo's window height includes its drop-down list, so dropDownCount_ item heights plus 2 are
  // added. Example: height 24 with 8 items of 16 gives 154.
  Control::SetBounds(left, top, width, height + dropDownCount_ * itemHeight + 2);
}

ListBox::ListBox(Control& parent, std::string name, DWORD extraStyle)
    : ItemsControl(parent, std::move(name), ListMessages()) {
  CreateHandle(L"LISTBOX",
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                   extraStyle,
               WS_EX_CLIENTEDGE, ParentHandle(parent), RECT{0, 0, 120, 96});
}

void ListBox::Reserve(int count, std::size_t textBytes) {
  // Reserves room for count items and textBytes of text ahead of a large fill.
  SendMessageW(Handle(), LB_INITSTORAGE, static_cast<WPARAM>(count), static_cast<LPARAM>(textBytes));
}

void ListBox::ApplyExtent() {
  // The flag is cleared first, so items added during this pass are measured again at the next
  // paint.
  extentStale_ = false;
  // One pass with one device context: a list of many thousand items is
  // measured once when it is drawn, not item by item as it fills.
  int widest = 0;
  {
    WindowDc dc(Handle());
    SelectObjectScope font(dc.Get(), FontHandle());
    for (int i = 0, n = ItemCount(); i < n; ++i) {
      const std::wstring wide = win::Widen(Item(i));
      SIZE size{};
      GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
  }
  // The box shows its scroll bar only while the widest item needs it.
  const int extent = widest > 0 ? ItemIndent() + widest + 6 : 0;
  SendMessageW(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
}

// Measuring waits for the next WM_PAINT, so a fill of many items costs one pass.
void ListBox::ItemAdded(std::string_view /*text*/) { extentStale_ = true; }

void ListBox::ItemsRemoved() { extentStale_ = true; }

bool ListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Applied before the base paints, so the scroll bar matches the items in the same paint.
  if (message == WM_PAINT && extentStale_) ApplyExtent();
  return ItemsControl::OnMessage(message, wParam, lParam, result);
}

void ListBox::OnCommand(WORD code) {
  if (code == LBN_DBLCLK) {
    if (OnDblClick) OnDblClick();
    // A double click raises OnDblClick only and does not also go to OnChange.
    return;
  }
  ItemsControl::OnCommand(code);
}

// --- ProgressBar -----------------------------------------------------------

ProgressBar::ProgressBar(Control& parent, std::string name) : Control(&parent, std::move(name)) {
  CreateHandle(PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE, 0, ParentHandle(parent), RECT{0, 0, 150, 16});
  // The same 0 to 100 range the control starts with, now also kept in min_ and max_.
  SetRange(0, 100);
}

void ProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  // PBM_SETRANGE32 takes the minimum in wParam and the maximum in lParam, as full ints.
  SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min), max);
}

void ProgressBar::SetPosition(int position) { SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0); }
int ProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

void ProgressBar::SetSmooth(bool smooth) {
  SetStyleBit(PBS_SMOOTH, smooth);
  // The style bit alone does not redraw the bar, so it is invalidated.
  Invalidate();
}

// --- GroupBox --------------------------------------------------------------

GroupBox::GroupBox(Control& parent, std::string name, std::string_view caption) : Control(&parent, std::move(name)) {
  // WS_EX_CONTROLPARENT lets Tab navigation go into the controls inside the group.
  CreateHandle(L"BUTTON", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, ParentHandle(parent),
               RECT{0, 0, 185, 105});
  SetText(caption);
}

bool GroupBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The frame is drawn by the system; the inside takes the group's colour.
  if (message == WM_ERASEBKGND) {
    EraseBackground(reinterpret_cast<HDC>(wParam));
    // A nonzero result tells the system the background is already erased.
    result = 1;
    return true;
  }
  return Control::OnMessage(message, wParam, lParam, result);
}

}  // namespace kv::forms
