// Controls that paint themselves: the base class (WM_PAINT -> Paint(HDC,
// rect)) for owner-drawn controls such as the markup label, and the Panel,
// Image and Notebook built on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"

namespace kv::forms {

class CustomControl : public Control {
 public:
  CustomControl(Control& parent, std::string name);
  // Called after the derived Paint when set.
  std::function<void(HDC, const RECT&)> OnPaint;

 protected:
  // The background has been filled with the control's colour already.
  virtual void Paint(HDC dc, const RECT& client);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

enum class Bevel { None, Raised, Lowered };

// A container with a background colour, an optional bevel and a caption
// centred in it.
class Panel : public CustomControl {
 public:
  Panel(Control& parent, std::string name);
  void SetBevel(Bevel bevel);
  void SetCaption(std::string_view caption);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  Bevel bevel_ = Bevel::None;
};

// Shows a bitmap (owned) or an icon (shared) at its natural size.
class Image : public CustomControl {
 public:
  Image(Control& parent, std::string name);
  void SetIcon(HICON icon);
  HICON GetIcon() const { return icon_; }
  void SetBitmap(UniqueBitmap bitmap);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  HICON icon_ = nullptr;
  UniqueBitmap bitmap_;
};

// Pages as child panels filling the notebook; one is shown at a time.
class Notebook : public CustomControl {
 public:
  Notebook(Control& parent, std::string name);
  Panel& AddPage(std::string name);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Panel& Page(int index) { return *pages_.at(static_cast<size_t>(index)); }
  int PageIndexOf(std::string_view name) const;
  int ActivePage() const { return active_; }
  // Shows the page and runs OnPageChanged; the current index or one out of
  // range changes nothing.
  void SetActivePage(int index);
  std::function<void()> OnPageChanged;

 private:
  std::vector<Panel*> pages_;
  int active_ = -1;
};

}  // namespace kv::forms
