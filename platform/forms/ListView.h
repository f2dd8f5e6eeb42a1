// A report list: rows of text cells under column headers, whole-row and
// single selection, as the engine's drive list uses it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "StdControls.h"

namespace kv::forms {

class ListView : public Control {
 public:
  ListView(Control& parent, std::string name);
  ~ListView() override;

  int AddColumn(std::string_view caption, int width, TextAlignment alignment = TextAlignment::Left);
  void SetColumnCaption(int column, std::string_view caption);
  int ColumnCount() const;
  std::string ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  TextAlignment ColumnAlignment(int column) const;

  // A row with a cell per column (missing cells are empty); its index.
  int AddRow(const std::vector<std::string>& cells);
  void ClearRows();
  int RowCount() const;
  std::string Cell(int row, int column) const;

  // The selected row, or -1.
  int ItemIndex() const;
  // Selects the row (and shows it), or clears the selection for -1.
  void SetItemIndex(int row);

  // A row became selected or deselected, by the user or by SetItemIndex.
  std::function<void(int row, bool selected)> OnSelectItem;

  void SetColor(Color color) override;

 protected:
  bool OnNotify(NMHDR& header, LRESULT& result) override;
  Color DefaultColor() const override { return clWindow; }
};

}  // namespace kv::forms
