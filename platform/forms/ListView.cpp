/*
 * Wraps the common-controls list view in report mode as a Control. Columns, rows and selection are
 * set and read only through LVM_* messages, so the control holds all the data and this class keeps
 * no copy of it. Strings cross as UTF-8 and are widened or narrowed on each call. Selection
 * changes arrive as LVN_ITEMCHANGED in OnNotify, which filters them down to changes of the
 * selected bit and passes them to OnSelectItem.
 */
#include "ListView.h"

#include <commctrl.h>

#include "Win32Text.h"

namespace kv::forms {

namespace {

// Left, and any other value, falls through to LVCFMT_LEFT.
int FormatOf(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Right: return LVCFMT_RIGHT;
    case TextAlignment::Center: return LVCFMT_CENTER;
    case TextAlignment::Left: break;
  }
  return LVCFMT_LEFT;
}

}  // namespace

ListView::ListView(Control& parent, std::string name) : Control(&parent, std::move(name)) {
  CreateHandle(WC_LISTVIEWW,
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
               WS_EX_CLIENTEDGE, parent.Handle(), RECT{0, 0, 200, 120});
  // With full-row select, a click anywhere in a row selects it, not only a click in its first
  // cell.
  SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

ListView::~ListView() { DestroyHandle(); }

int ListView::AddColumn(std::string_view caption, int width, TextAlignment alignment) {
  std::wstring text = win::Widen(caption);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  column.fmt = FormatOf(alignment);
  column.cx = width;
  // pszText points into the local `text`, which stays alive until SendMessageW returns.
  column.pszText = text.data();
  // The new column goes at the end. Its sub-item index and insert position are both the current
  // count read from the header, so with three columns it becomes index 3.
  column.iSubItem = ColumnCount();
  return static_cast<int>(SendMessageW(Handle(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(column.iSubItem),
                                       reinterpret_cast<LPARAM>(&column)));
}

void ListView::SetColumnCaption(int column, std::string_view caption) {
  std::wstring text = win::Widen(caption);
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.pszText = text.data();
  SendMessageW(Handle(), LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
}

int ListView::ColumnCount() const {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
  // With no header window the count reads 0.
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::string ListView::ColumnCaption(int column) const {
  wchar_t buffer[260] = {};
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.pszText = buffer;
  info.cchTextMax = 260;
  // A failed query, such as a column out of range, gives an empty caption. A caption longer than
  // 259 characters comes back cut.
  if (!SendMessageW(Handle(), LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info))) return {};
  return win::Narrow(buffer);
}

int ListView::ColumnWidth(int column) const {
  return static_cast<int>(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

TextAlignment ListView::ColumnAlignment(int column) const {
  LVCOLUMNW info{};
  info.mask = LVCF_FMT;
  SendMessageW(Handle(), LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
  // Only the justify bits are compared. A failed query leaves fmt at 0, which is LVCFMT_LEFT, so
  // it reads as Left.
  switch (info.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return TextAlignment::Right;
    case LVCFMT_CENTER: return TextAlignment::Center;
    default: return TextAlignment::Left;
  }
}

int ListView::AddRow(const std::vector<std::string>& cells) {
  // An empty cell vector still adds a row, with an empty first cell.
  std::wstring first = win::Widen(cells.empty() ? std::string() : cells[0]);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = RowCount();
  item.pszText = first.data();
  // The sub-items below are set on the index the control returns, not on iItem.
  const int row = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // A negative result means the insert failed. No cells are set, and that value goes back to the
  // caller.
  if (row < 0) return row;
  // Sub-item k gets cells[k]. Cell 0 was already set by the insert.
  for (std::size_t column = 1; column < cells.size(); ++column) {
    std::wstring text = win::Widen(cells[column]);
    LVITEMW cell{};
    cell.iSubItem = static_cast<int>(column);
    cell.pszText = text.data();
    SendMessageW(Handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  }
  return row;
}

void ListView::ClearRows() { SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0); }

int ListView::RowCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

std::string ListView::Cell(int row, int column) const {
  // Text longer than 519 characters comes back cut. If nothing is written, the zeroed buffer reads
  // as "".
  wchar_t buffer[520] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 520;
  SendMessageW(Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return win::Narrow(buffer);
}

int ListView::ItemIndex() const {
  // Searching from -1 starts before the first row, so this returns the first selected row or -1.
  // LVS_SINGLESEL allows at most one selected row.
  return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListView::SetItemIndex(int row) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  if (row < 0) {
    item.state = 0;
    // Index -1 applies the state to every row, which clears selection and focus on all of them.
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    return;
  }
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  // FALSE asks for the whole row to be visible, so the list scrolls even when part of the row
  // already shows.
  SendMessageW(Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void ListView::SetColor(Color color) {
  Control::SetColor(color);
  // The list paints both its own background and the background behind cell text. Both are set to
  // the resolved colour so the cells do not keep the old one.
  const COLORREF background = ToColorRef(BackgroundColor());
  SendMessageW(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(background));
  SendMessageW(Handle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(background));
}

bool ListView::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.code != LVN_ITEMCHANGED) return false;
  // LVN_ITEMCHANGED carries an NMLISTVIEW whose first member is this NMHDR, which is what makes
  // the cast valid.
  const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
  // Only changes of the selected bit on a real row are reported. Focus-only and text changes are
  // dropped. Example: old state 3 and new state 1 give a XOR of 2, LVIS_SELECTED, so a deselection
  // is reported.
  if (change.iItem >= 0 && (change.uChanged & LVIF_STATE) != 0 &&
      ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0 && OnSelectItem) {
    OnSelectItem(change.iItem, (change.uNewState & LVIS_SELECTED) != 0);
  }
  // Every LVN_ITEMCHANGED counts as handled with result 0. Other codes return false so they are
  // handled elsewhere.
  result = 0;
  return true;
}

}  // namespace kv::forms
