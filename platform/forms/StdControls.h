// The standard controls the programs' windows are built from, each a small
// class over a system control: Label, Button, CheckBox, Edit, Memo, ComboBox,
// ListBox, ProgressBar and GroupBox. Events are std::function members.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Control.h"

namespace kv::forms {

enum class TextAlignment { Left, Center, Right };

class Label : public Control {
 public:
  Label(Control& parent, std::string name, std::string_view caption = {});
  void SetWordWrap(bool wrap);
  bool WordWrap() const { return wordWrap_; }
  void SetAlignment(TextAlignment alignment);
  // A transparent label shows its parent's painting behind the text.
  void SetTransparent(bool transparent);
  void SetTextAndRepaint(std::string_view caption);
  // A one-line label whose text does not fit ends it with an ellipsis.
  void SetEndEllipsis(bool on);
  // The text fills the lines the label's height holds, wrapped at blanks (a
  // word longer than a line broken); text that needs more lines is cut, the
  // last line ending with an ellipsis.
  void SetFitLines(bool on);

 protected:
  HBRUSH OnCtlColor(HDC dc) override;
  bool OnDrawItem(DRAWITEMSTRUCT& item) override;

 private:
  void UpdateStyle();
  bool wordWrap_ = false;
  bool endEllipsis_ = false;
  bool fitLines_ = false;
  bool showAccelChar_ = true;
  bool transparent_ = false;
  TextAlignment alignment_ = TextAlignment::Left;
};

class Button : public Control {
 public:
  Button(Control& parent, std::string name, std::string_view caption = {});

  std::function<void()> OnClick;
  // Sets the parent form's modal result to ModalResult, then runs OnClick;
  // also when the button is disabled (pages press Next this way).
  void Click();

  int GetModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Default: pressed by Enter. Cancel: pressed by Escape.
  bool Default() const { return default_; }
  void SetDefault(bool on);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool on) { cancel_ = on; }

 protected:
  void OnCommand(WORD code) override;

 private:
  int modalResult_ = 0;
  bool default_ = false;
  bool cancel_ = false;
};

class CheckBox : public Control {
 public:
  CheckBox(Control& parent, std::string name, std::string_view caption = {});
  std::function<void()> OnClick;
  bool Checked() const;
  // Like a click by the user, a change of the state runs OnClick.
  void SetChecked(bool checked);

 protected:
  CheckBox(Control& parent, std::string name, std::string_view caption, DWORD buttonStyle);
  void OnCommand(WORD code) override;
};

// One of a group of choices: checking it clears the others of its parent.
class RadioButton : public CheckBox {
 public:
  RadioButton(Control& parent, std::string name, std::string_view caption = {});
};

class Edit : public Control {
 public:
  Edit(Control& parent, std::string name);
  std::function<void()> OnChange;
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const;
  // Upper case: typed and set text is turned into capitals.
  void SetUpperCase(bool upperCase);
  void SetPasswordChar(wchar_t c);
  // A number field: typed keys and pasted text give digits only (a key that
  // is no digit is refused, the digits of a pasted text are kept).
  void SetDigitsOnly(bool on);

 protected:
  Edit(Control& parent, std::string name, DWORD style);
  void OnCommand(WORD code) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  Color DefaultColor() const override { return clWindow; }

 private:
  bool digitsOnly_ = false;
};

// A multi-line edit box; its text lines are joined with CR LF.
class Memo : public Edit {
 public:
  Memo(Control& parent, std::string name);
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  // Appends a line at the end and scrolls to it.
  void AddLine(std::string_view line);
  void Clear() { SetText(""); }

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// Shared item operations of combo and list boxes (their messages differ).
class ItemsControl : public Control {
 public:
  std::function<void()> OnChange;  // selection changed by the user
  int AddItem(std::string_view text);
  void InsertItem(int index, std::string_view text);
  void DeleteItem(int index);
  void ClearItems();
  int ItemCount() const;
  std::string Item(int index) const;
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  // Between the two, changes draw nothing; the end repaints the control
  // once (a list of many thousand lines is filled with one repaint). A
  // hidden control draws nothing anyway and stays hidden.
  void BeginUpdate();
  void EndUpdate();
  int ItemIndex() const;
  void SetItemIndex(int index);
  int IndexOf(std::string_view text) const;

  struct Messages {
    UINT add, insert, remove, reset, count, textLength, text, getSelection, setSelection;
    WORD selectionChanged;
  };

 protected:
  ItemsControl(Control& parent, std::string name, const Messages& messages);
  void OnCommand(WORD code) override;
  Color DefaultColor() const override { return clWindow; }
  // After an item came in, and after items went.
  virtual void ItemAdded(std::string_view /*text*/) {}
  virtual void ItemsRemoved() {}

 private:
  const Messages& messages_;
  bool redrawOff_ = false;
};

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public ItemsControl {
 public:
  ComboBox(Control& parent, std::string name, ComboStyle style = ComboStyle::DropDownList);
  // The height given is the closed box's; the list drops below it.
  using Control::SetBounds;
  void SetBounds(int left, int top, int width, int height) override;

 private:
  int dropDownCount_ = 8;
};

class ListBox : public ItemsControl {
 public:
  // Extra styles (LBS_SORT, LBS_OWNERDRAWFIXED, ...) are given at creation.
  ListBox(Control& parent, std::string name, DWORD extraStyle = 0);
  // Room for `count` more items (and their texts) taken at once, not item by item.
  void Reserve(int count, std::size_t textBytes);
  std::function<void()> OnDblClick;

 protected:
  void OnCommand(WORD code) override;
  // An item wider than the box makes it scroll sideways.
  void ItemAdded(std::string_view text) override;
  void ItemsRemoved() override;
  // The room an item takes left of its text (a check box), in pixels.
  virtual int ItemIndent() const { return 0; }
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // The sideways extent from the widest item, worked out when the list is
  // next drawn after its items changed.
  void ApplyExtent();
  bool extentStale_ = false;
};

class ProgressBar : public Control {
 public:
  ProgressBar(Control& parent, std::string name);
  void SetRange(int min, int max);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetPosition(int position);
  int Position() const;
  void SetSmooth(bool smooth);

 private:
  int min_ = 0;
  int max_ = 100;
};

class GroupBox : public Control {
 public:
  GroupBox(Control& parent, std::string name, std::string_view caption = {});

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

}  // namespace kv::forms
