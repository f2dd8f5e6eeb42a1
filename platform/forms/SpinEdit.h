// An integer edit box with up and down arrows beside it, as the engine's proxy
// dialog uses for the port; the user types digits only. Minimum and maximum
// both 0 mean no limits; text that is not a number reads as the minimum.
#pragma once

#include "StdControls.h"

namespace kv::forms {

class SpinEdit : public Edit {
 public:
  SpinEdit(Control& parent, std::string name);
  ~SpinEdit() override;

  int Value() const;
  void SetValue(int value);
  void SetLimits(int minValue, int maxValue);
  HWND ArrowsHandle() const { return arrows_; }

  using Control::SetBounds;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;

 private:
  bool Limited() const { return min_ != 0 || max_ != 0; }
  int Clamp(int value) const;
  void AttachArrows();

  HWND arrows_ = nullptr;
  int min_ = 0;
  int max_ = 0;
};

}  // namespace kv::forms
