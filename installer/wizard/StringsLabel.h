// TStringsLabel: the wizard's markup text label (welcome text, install-kind
// and component descriptions). Paints its Lines through DrawMarkupText and,
// with AutoHeight, takes the height the text needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CustomControl.h"
#include "StringsLabelMarkup.h"

namespace kv::installer {

class TStringsLabel : public forms::CustomControl {
 public:
  TStringsLabel(forms::Control& parent, std::string name);

  bool AutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool on) { autoHeight_ = on; }
  TColor BackgroundColor() const { return backgroundColor_; }
  // A different colour is stored and painted at once.
  void SetBackgroundColor(TColor color);
  bool WordWrap() const { return wordWrap_; }
  // Stored and painted at once; the text wraps at the right edge either way.
  void SetWordWrap(bool on);

  // Changing the list itself does not repaint; the caller invalidates.
  std::vector<std::string>& Lines() { return lines_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Copies the lines and paints at once, also when nothing changed.
  void SetLines(const std::vector<std::string>& lines);
  // Replaces the lines with those of a text (CR LF, LF or CR breaks); no repaint.
  void SetLinesText(std::string_view text);
  // The lines as one text, CR LF after every line.
  std::string LinesText() const;

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  bool autoHeight_ = true;
  TColor backgroundColor_ = clBtnFace;
  bool wordWrap_ = true;
  std::vector<std::string> lines_;
};

}  // namespace kv::installer
