/*
 * Implements the folder picker's list and drive combo box. SetDirectory turns a folder into a full
 * path without a trailing backslash, splits it into components and refills the owner-drawn list.
 * The list holds one item per component, indented by depth, then the visible sub-folders one level
 * deeper, with the open folder selected; levels_ runs parallel to the items and sets each item's
 * indent. A double click or Enter turns the selected item back into a path and opens it. The drive
 * combo box lists the drives present and, when linked by SetDirList, opens the chosen drive's
 * current folder in the list.
 */
#include "FolderControls.h"

#include <algorithm>
#include <stdexcept>

#include "Gdi.h"
#include "SubFolders.h"
#include "Win32Text.h"

namespace kv::forms {
namespace {

constexpr int kItemHeight = 16;
constexpr int kIndent = 10;

// Upper-cases ASCII letters only and ignores the locale.
char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string FullPath(const std::string& path) {
  const std::wstring wide = win::Widen(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // Zero means the call failed, and the path is then used as given.
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // needed counts the terminating null, but the second call returns the length without it, so
  // resize drops the null.
  full.resize(got);
  return win::Narrow(full);
}

// "C:\A\B\" -> "C:\A\B"; a root keeps its backslash.
std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// The folders shown below the open one: visible ones only, by name.
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  for (const win::SubFolder& entry : win::ListSubFolders(folder))
    if (!entry.DotEntry() && !entry.hiddenOrSystem) names.push_back(entry.name);
  // Names are sorted case-insensitively by the user's locale rules, so "beta" follows "Alpha".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, win::Widen(a).c_str(), -1, win::Widen(b).c_str(),
                          -1) == CSTR_LESS_THAN;
  });
  return names;
}

void DrawFolderGlyph(HDC dc, int left, int top, bool open) {
  UniqueBrush fill(CreateSolidBrush(open ? RGB(255, 224, 128) : RGB(240, 200, 80)));
  UniquePen outline(CreatePen(PS_SOLID, 1, RGB(128, 96, 0)));
  SelectObjectScope pen(dc, outline.Get());
  SelectObjectScope brush(dc, fill.Get());
  Rectangle(dc, left, top + 1, left + 6, top + 4);        // tab
  Rectangle(dc, left, top + 3, left + 14, top + 12);      // body
  if (open) {
    MoveToEx(dc, left + 2, top + 6, nullptr);
    LineTo(dc, left + 14, top + 6);
  }
}

}  // namespace

// --- DirectoryListBox --------------------------------------------------------

DirectoryListBox::DirectoryListBox(Control& parent, std::string name)
    : ListBox(parent, std::move(name), LBS_OWNERDRAWFIXED | LBS_HASSTRINGS) {
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, kItemHeight);
}

void DirectoryListBox::SetDirectory(const std::string& folder) {
  std::string path = folder;
  // A bare drive such as "D:" names that drive's current folder, not its root.
  if (path.size() == 2 && path[1] == ':') path = DriveCurrentDirectory(path[0]);
  // The throw comes before any member changes, so a failed call leaves the open folder, the items
  // and the selection as they were.
  if (path.empty() || !IsFolder(path)) throw std::runtime_error("A mappa nem nyitható meg: " + folder);
  path = WithoutTrailingBackslash(FullPath(path));
  // The drive letter is upper-cased so that "c:\A" and "C:\A" give the same directory_ and
  // components.
  if (path.size() >= 2 && path[1] == ':') path[0] = UpperLetter(path[0]);
  directory_ = path;
  components_.clear();
  std::string rest = path;
  size_t start = 0;
  // Splits on backslashes and skips empty pieces: "C:\A\B" gives "C:", "A", "B", and the root
  // "C:\" gives just "C:".
  while (start < rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) components_.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  Fill();
  if (OnDirectoryChange) OnDirectoryChange();
}

void DirectoryListBox::Fill() {
  ClearItems();
  levels_.clear();
  for (size_t i = 0; i < components_.size(); ++i) {
    // Only the drive item gets its backslash back, so it reads "C:\" rather than "C:".
    AddItem(i == 0 ? components_[0] + "\\" : components_[i]);
    levels_.push_back(static_cast<int>(i));
  }
  const int subLevel = static_cast<int>(components_.size());
  for (const std::string& name : SubFolders(directory_)) {
    AddItem(name);
    levels_.push_back(subLevel);
  }
  // Selects the open folder, which is the last component. For "C:\A\B" the items are "C:\" (level
  // 0), "A" (1) and "B" (2), then the sub-folders at level 3, and index 2 is selected.
  SetItemIndex(static_cast<int>(components_.size()) - 1);
}

std::string DirectoryListBox::ItemPath(int index) const {
  const int open = static_cast<int>(components_.size()) - 1;
  if (index < 0 || index >= static_cast<int>(levels_.size())) return {};
  // An item past the open folder is a sub-folder, so its name is joined to directory_. directory_
  // ends in a backslash only at a root.
  if (index > open) return (directory_.back() == '\\' ? directory_ : directory_ + "\\") + Item(index);
  std::string path = components_[0] + "\\";
  // Rebuilds an ancestor's path from the components: index 2 of "C:", "A", "B" gives "C:\" + "A" +
  // "\B" = "C:\A\B".
  for (int i = 1; i <= index; ++i) path += (i > 1 ? "\\" : "") + components_[static_cast<size_t>(i)];
  return path;
}

void DirectoryListBox::OpenSelected() {
  const std::string path = ItemPath(ItemIndex());
  // Skips the folder already open, which would otherwise refill the list and run OnDirectoryChange
  // for nothing.
  if (!path.empty() && path != directory_) SetDirectory(path);
}

void DirectoryListBox::OnCommand(WORD code) {
  if (code == LBN_DBLCLK) {
    OpenSelected();
    if (OnDblClick) OnDblClick();
    return;
  }
  ListBox::OnCommand(code);
}

bool DirectoryListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Enter opens the highlighted folder, as a double click does, instead of
  // going to the dialog's buttons.
  if (message == WM_GETDLGCODE) {
    // Starts from the list box's own answer and only adds the wish for Enter. lParam may be null
    // when no particular message is being asked about.
    result = DefaultAnswer(message, wParam, lParam);
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) result |= DLGC_WANTMESSAGE;
    return true;
  }
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    OpenSelected();
    result = 0;
    return true;
  }
  return ListBox::OnMessage(message, wParam, lParam, result);
}

bool DirectoryListBox::OnDrawItem(DRAWITEMSTRUCT& item) {
  // An item ID of -1 comes for an empty list, so there is nothing to draw.
  if (item.itemID == static_cast<UINT>(-1)) return true;
  const int index = static_cast<int>(item.itemID);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = !IsWindowEnabled(Handle());
  const COLORREF back = selected && !disabled ? GetSysColor(COLOR_HIGHLIGHT) : ToColorRef(BackgroundColor());
  UniqueBrush brush(CreateSolidBrush(back));
  FillRect(item.hDC, &item.rcItem, brush.Get());
  const int level = index < static_cast<int>(levels_.size()) ? levels_[static_cast<size_t>(index)] : 0;
  const int left = item.rcItem.left + 2 + level * kIndent;
  // Items up to the open folder lie on its path and draw the open glyph; sub-folders draw the
  // closed one.
  const bool open = index < static_cast<int>(components_.size());
  DrawFolderGlyph(item.hDC, left, item.rcItem.top + 2, open);
  RECT text = item.rcItem;
  // The text starts 18 pixels past the glyph's left edge: 14 for the glyph plus a gap.
  text.left = left + 18;
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, disabled   ? GetSysColor(COLOR_GRAYTEXT)
                         : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : ToColorRef(Font().TextColor));
  const std::wstring name = win::Widen(Item(index));
  SelectObjectScope font(item.hDC, FontHandle());
  DrawTextW(item.hDC, name.c_str(), static_cast<int>(name.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if ((item.itemState & ODS_FOCUS) && !disabled) DrawFocusRect(item.hDC, &item.rcItem);
  return true;
}

// --- DriveComboBox -----------------------------------------------------------

DriveComboBox::DriveComboBox(Control& parent, std::string name) : ComboBox(parent, std::move(name)) {}

void DriveComboBox::FillDrives() {
  ClearItems();
  letters_.clear();
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 of the mask is drive A and bit 25 is drive Z.
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    std::string text = std::string(1, letter) + ":";
    if (DriveDescription) {
      const std::string description = DriveDescription(letter);
      if (!description.empty()) text += " " + description;
    }
    AddItem(text);
    // letters_ stays parallel to the items, so Drive() maps the selected index straight back to
    // its letter.
    letters_.push_back(letter);
  }
}

char DriveComboBox::Drive() const {
  const int index = ItemIndex();
  return index >= 0 && index < static_cast<int>(letters_.size()) ? letters_[static_cast<size_t>(index)] : '\0';
}

void DriveComboBox::SetDrive(char letter) {
  const auto found = std::find(letters_.begin(), letters_.end(), UpperLetter(letter));
  if (found == letters_.end()) return;
  SetItemIndex(static_cast<int>(found - letters_.begin()));
  DriveChosen();
}

void DriveComboBox::DriveChosen() {
  if (dirList_) {
    try {
      // Passing "X:" makes the list open that drive's current folder rather than its root.
      dirList_->SetDirectory(std::string(1, Drive()) + ":");
    } catch (const std::runtime_error&) {
      // A drive that is not ready: the list keeps its folder.
    }
  }
  // OnChange runs even when the list kept its old folder.
  if (OnChange) OnChange();
}

void DriveComboBox::OnCommand(WORD code) {
  if (code == CBN_SELCHANGE) {
    DriveChosen();
    return;
  }
  ComboBox::OnCommand(code);
}

std::string DriveCurrentDirectory(char letter) {
  const std::string drive = std::string(1, UpperLetter(letter)) + ":";
  std::string path = FullPath(drive);
  // Falls back to the root when the full path is too short or names another drive; for example
  // "E:" then gives "E:\".
  if (path.size() < 3 || UpperLetter(path[0]) != drive[0]) return drive + "\\";
  return path;
}

}  // namespace kv::forms
