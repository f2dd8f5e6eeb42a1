// An integer edit box with up and down arrows beside it, as the engine's proxy
// dialog uses for the port; the user types digits only. Minimum and maximum
// both 0 mean no limits (an int's range); text that is not a number reads as
// the minimum, and a number past the range is held at its end and said so.
#pragma once

#include <functional>
#include <string_view>

#include "StdControls.h"

namespace kv::forms {

class SpinEdit : public Edit {
 public:
  SpinEdit(Control& parent, std::string name);
  ~SpinEdit() override;

  // A number typed past the field's range (its limits, else the range of
  // an int) is put back at the nearest end at once, and this is told so,
  // with that value, to say so to the user.
  std::function<void(int heldAt)> OnOutOfRange;

  int Value() const;
  void SetValue(int value);
  void SetLimits(int minValue, int maxValue);
  HWND ArrowsHandle() const { return arrows_; }

  using Control::SetBounds;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;

  // What a text in the box stands for: its number held within [min, max]
  // (a number beyond an int's range too), with whether it had to be held;
  // text that is no number reads as `notANumber`, not held.
  struct Reading {
    int value;
    bool held;
  };
  static Reading Read(std::string_view text, int min, int max, int notANumber);

 protected:
  void OnCommand(WORD code) override;

 private:
  bool adjusting_ = false;
  int shown_ = 0;  // the value the box showed last
  bool Limited() const { return min_ != 0 || max_ != 0; }
  Reading ReadText() const;
  int Clamp(int value) const;
  void AttachArrows();

  HWND arrows_ = nullptr;
  int min_ = 0;
  int max_ = 0;
};

}  // namespace kv::forms
