// The check list box and the report list under Wine: item states through
// the list's own operations, clicks and keys, drawing, columns, rows and the
// selection event.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "CheckListBox.h"
#include "Form.h"
#include "Gdi.h"
#include "ListView.h"
#include "UserInput.h"
#include "WaitUntil.h"

namespace kv::forms {
namespace {

// A plain struct rather than a gtest fixture. Each test builds its own form holding a check list
// of three unchecked, enabled items, and the struct counts OnClickCheck calls.
struct Fixture {
  Form form{nullptr, "ListForm"};
  CheckListBox& list = form.Add<CheckListBox>("clbComponents");
  int clickChecks = 0;
  Fixture() {
    list.SetBounds(10, 10, 240, 160);
    list.SetItems({"Program", "Súgó", "Adatbázis-kiszolgáló"});
    list.OnClickCheck = [this] { ++clickChecks; };
  }
  RECT ItemRect(int index) const {
    RECT rect{};
    // LB_GETITEMRECT gives the item's rectangle in the list's client coordinates.
    SendMessageW(list.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  // The button messages are sent straight to the list's window procedure, so the click is handled
  // before ClickAt returns and the real mouse is not involved.
  void ClickAt(int x, int y) {
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  std::vector<bool> States() const {
    std::vector<bool> states;
    for (int i = 0; i < list.ItemCount(); ++i) states.push_back(list.Checked(i));
    return states;
  }
};

TEST(CheckListBox, StatesTravelWithTheirItems) {
  Fixture f;
  f.list.SetChecked(1, true);
  f.list.SetItemEnabled(2, false);
  EXPECT_EQ(f.States(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(f.list.ItemEnabled(2));
  EXPECT_EQ(f.clickChecks, 0);  // setting a state is not a click

  f.list.InsertItem(0, "Új elem");
  // The items shift with the insert: the checked item moves from 1 to 2 and the disabled one from
  // 2 to 3.
  EXPECT_EQ(f.States(), (std::vector<bool>{false, false, true, false}));
  EXPECT_FALSE(f.list.ItemEnabled(3));
  // Deleting index 2 removes the checked item, so nothing is checked and the disabled item now
  // sits at 2.
  f.list.DeleteItem(2);
  EXPECT_EQ(f.States(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(f.list.ItemEnabled(0));
  EXPECT_FALSE(f.list.ItemEnabled(2));

  // Out of range: nothing happens, nothing is checked.
  f.list.SetChecked(7, true);
  // Out-of-range indexes are ignored by Toggle as well.
  f.list.Toggle(-1);
  EXPECT_FALSE(f.list.Checked(7));
  EXPECT_FALSE(f.list.ItemEnabled(7));
  EXPECT_EQ(f.clickChecks, 0);
}

TEST(CheckListBox, TheBoxFlipsAnEnabledItemTheTextOnlySelects) {
  Fixture f;
  f.list.SetItemEnabled(2, false);
  const RECT first = f.ItemRect(0);
  const int middle = (first.top + first.bottom) / 2;

  // Six pixels in from the left edge lands inside the check box.
  f.ClickAt(first.left + 6, middle);
  EXPECT_EQ(f.States(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(f.clickChecks, 1);

  const RECT second = f.ItemRect(1);
  // kBoxSpace is the room kept for the box, so 30 pixels further on lands in the item's text.
  f.ClickAt(second.left + CheckListBox::kBoxSpace + 30, (second.top + second.bottom) / 2);
  EXPECT_EQ(f.list.ItemIndex(), 1);
  EXPECT_EQ(f.States(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(f.clickChecks, 1);

  const RECT third = f.ItemRect(2);
  // The box of a disabled item does not change its state.
  f.ClickAt(third.left + 6, (third.top + third.bottom) / 2);
  EXPECT_EQ(f.States(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(f.clickChecks, 1);

  // The space bar flips the selected item.
  f.list.SetItemIndex(1);
  // Both messages a real keypress produces are sent, and together they must flip the item just
  // once.
  SendMessageW(f.list.Handle(), WM_KEYDOWN, VK_SPACE, 1);
  SendMessageW(f.list.Handle(), WM_CHAR, L' ', 1);
  EXPECT_EQ(f.States(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(f.clickChecks, 2);
  EXPECT_EQ(f.list.ItemIndex(), 1);
}

// Dark pixels inside the item's box when the list draws the item into a
// bitmap: the check mark.
int MarkPixels(Fixture& f, int index) {
  // The list is drawn by its owner, so WM_DRAWITEM goes to the form, and the form draws the item
  // into an off-screen bitmap.
  const RECT item = f.ItemRect(index);
  const WindowDc screen;
  const MemoryDc memory(screen.Get());
  // The bitmap reaches the item's right and bottom edges, so a rectangle in client coordinates
  // fits inside it.
  const UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), item.right, item.bottom));
  const SelectObjectScope select(memory.Get(), bitmap.Get());
  const HDC dc = memory.Get();
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTBOX;
  draw.CtlID = static_cast<UINT>(GetDlgCtrlID(f.list.Handle()));
  draw.itemID = static_cast<UINT>(index);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.hwndItem = f.list.Handle();
  draw.hDC = dc;
  draw.rcItem = item;
  SendMessageW(f.form.Handle(), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
  int dark = 0;
  // The box is 13 pixels high and centred vertically. For an item 17 pixels high, `top` is
  // item.top + 2, and a 7 by 7 area inside the box is checked.
  const int top = item.top + (item.bottom - item.top - 13) / 2;
  for (int y = top + 3; y < top + 10; ++y) {
    for (int x = item.left + 5; x < item.left + 12; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      // A pixel counts as dark when its three channels add up to less than 200 out of 765.
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
    }
  }
  return dark;
}

TEST(CheckListBox, ACheckedItemIsDrawnWithItsMark) {
  Fixture f;
  f.list.SetChecked(0, true);
  EXPECT_GT(MarkPixels(f, 0), 3);
  EXPECT_EQ(MarkPixels(f, 1), 0);
}

TEST(ListView, ColumnsKeepCaptionWidthAndAlignment) {
  Form form(nullptr, "ListForm");
  ListView& view = form.Add<ListView>("lvDestinations");
  view.AddColumn("Meghajtó", 200);
  // Columns added without an alignment are left-aligned.
  for (const char* caption : {"Kapacitás", "Szabad", "Szükséges"}) view.AddColumn(caption, 100, TextAlignment::Right);
  ASSERT_EQ(view.ColumnCount(), 4);
  EXPECT_EQ(view.ColumnCaption(0), "Meghajtó");
  EXPECT_EQ(view.ColumnWidth(0), 200);
  EXPECT_EQ(view.ColumnAlignment(0), TextAlignment::Left);
  EXPECT_EQ(view.ColumnCaption(3), "Szükséges");
  EXPECT_EQ(view.ColumnWidth(3), 100);
  EXPECT_EQ(view.ColumnAlignment(3), TextAlignment::Right);
  // Clearing a caption leaves the column's width as it was.
  view.SetColumnCaption(1, "");
  EXPECT_EQ(view.ColumnCaption(1), "");
  EXPECT_EQ(view.ColumnWidth(1), 100);
}

TEST(ListView, RowsHoldTheirCellsAndSelectionIsReported) {
  Form form(nullptr, "ListForm");
  ListView& view = form.Add<ListView>("lvDestinations");
  view.SetBounds(10, 10, 500, 200);
  for (int i = 0; i < 3; ++i) view.AddColumn("", 100);
  std::vector<std::pair<int, bool>> events;
  view.OnSelectItem = [&](int row, bool selected) { events.emplace_back(row, selected); };

  // AddRow returns the index of the new row, and cells that are not given stay empty.
  EXPECT_EQ(view.AddRow({"C: Rendszer", "100,00 GB", "20,00 GB"}), 0);
  EXPECT_EQ(view.AddRow({"N: \\\\SZERVER\\KOZOS"}), 1);
  EXPECT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.Cell(0, 2), "20,00 GB");
  EXPECT_EQ(view.Cell(1, 0), "N: \\\\SZERVER\\KOZOS");
  EXPECT_EQ(view.Cell(1, 1), "");
  EXPECT_EQ(view.ItemIndex(), -1);
  EXPECT_TRUE(events.empty());

  // Each change of selection reports the old row as deselected before the new row as selected, so
  // moving from row 1 to row 0 adds (1, false) and then (0, true).
  view.SetItemIndex(1);
  EXPECT_EQ(view.ItemIndex(), 1);
  view.SetItemIndex(0);
  EXPECT_EQ(view.ItemIndex(), 0);
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {0, true}}));

  // Clearing the rows also clears the selection, back to -1.
  view.ClearRows();
  EXPECT_EQ(view.RowCount(), 0);
  EXPECT_EQ(view.ItemIndex(), -1);
}

}  // namespace
}  // namespace kv::forms

namespace kv::forms {
namespace {

// A list scrolls sideways when an item is wider than the box (a long
// component or program-group name), by a click on its scroll bar's arrow.
TEST(ListScrolling, AWideItemBringsASidewaysScrollBarThatAClickMoves) {
  Form form(nullptr, "ScrollForm");
  form.SetClientSize(300, 200);
  ListBox& plain = form.Add<ListBox>("IconsList");
  plain.SetBounds(10, 10, 130, 120);
  CheckListBox& checks = form.Add<CheckListBox>("clbComponents");
  checks.SetBounds(150, 10, 130, 120);
  form.Show();
  // ClickOnScreen clicks at screen coordinates, so the form must be on top for the click to reach
  // the list.
  SetForegroundWindow(form.Handle());
  Application& app = Application::Instance();
  // The check list is tested through its ListBox base, with the same steps as the plain list.
  for (ListBox* list : {&plain, static_cast<ListBox*>(&checks)}) {
    list->SetItems({"Morvel", "S\xC3\xBAg\xC3\xB3"});
    app.ProcessMessages();
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    GetScrollBarInfo(list->Handle(), OBJID_HSCROLL, &bar);
    // rgstate[0] holds the state of the scroll bar as a whole.
    EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) << list->Name() << ": a bar for short items";

    list->AddItem("Kelvora Morvel 2025 k\xC3\xB6nyvel\xC3\xA9si \xC3\xA9s sz\xC3\xA1ml\xC3\xA1z\xC3\xB3 programcsoport");
    app.ProcessMessages();
    GetScrollBarInfo(list->Handle(), OBJID_HSCROLL, &bar);
    ASSERT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) << list->Name() << ": no bar for a wide item";
    // Four pixels in from the bar's right end, at half its height, lands on the right arrow.
    testkit::ClickOnScreen({bar.rcScrollBar.right - 4, (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2});
    // The click goes through the system input queue, so messages are pumped and the scroll
    // position polled for up to 5 seconds.
    EXPECT_TRUE(testkit::WaitUntil(
        [&] {
          app.ProcessMessages();
          return GetScrollPos(list->Handle(), SB_HORZ) > 0;
        },
        std::chrono::milliseconds(5000)))
        << list->Name();
    // Without the wide item the bar goes again.
    list->DeleteItem(2);
    app.ProcessMessages();
    GetScrollBarInfo(list->Handle(), OBJID_HSCROLL, &bar);
    EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) << list->Name();
  }
}

}  // namespace
}  // namespace kv::forms
