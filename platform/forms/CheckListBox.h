// A list box whose items carry a check box: owner-drawn, each item with its
// own check state and enabled flag (kept in the item's data, so the list box's
// own item operations keep them in step). A click on an item's box or the
// space bar on the selected item flips an enabled item and runs OnClickCheck.
#pragma once

#include <functional>
#include <string>

#include "StdControls.h"

namespace kv::forms {

class CheckListBox : public ListBox {
 public:
  CheckListBox(Control& parent, std::string name);
  ~CheckListBox() override;

  bool Checked(int index) const;
  // Sets the state without running OnClickCheck.
  void SetChecked(int index, bool checked);
  // A disabled item is drawn grey and cannot be flipped by the user.
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool enabled);
  // What a click on the item's box does: flips an enabled item and runs
  // OnClickCheck; nothing for a disabled item or an index out of range.
  void Toggle(int index);

  std::function<void()> OnClickCheck;

  // The room the box takes at the left of every item, in pixels.
  static constexpr int kBoxSpace = 18;

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool OnDrawItem(DRAWITEMSTRUCT& item) override;
  int ItemIndent() const override { return kBoxSpace; }

 private:
  LPARAM Data(int index) const;
  void SetData(int index, LPARAM data);
  void RepaintItem(int index);
};

}  // namespace kv::forms
