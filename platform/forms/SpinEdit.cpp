#include "SpinEdit.h"

#include <commctrl.h>

#include <charconv>
#include <climits>
#include <string>

namespace kv::forms {

SpinEdit::SpinEdit(Control& parent, std::string name)
    : Edit(parent, std::move(name), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL) {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&init);
  arrows_ = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                            WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                            0, 0, 0, 0, parent.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN), static_cast<LPARAM>(INT_MAX));
  AttachArrows();
  SetDigitsOnly(true);
  SetValue(0);
}

SpinEdit::~SpinEdit() {
  if (arrows_ && IsWindow(arrows_)) DestroyWindow(arrows_);
}

void SpinEdit::AttachArrows() {
  // Setting the buddy again lays the arrows beside the box's current bounds.
  SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
}

int SpinEdit::Clamp(int value) const {
  if (!Limited()) return value;
  if (value < min_) return min_;
  if (value > max_) return max_;
  return value;
}

int SpinEdit::Value() const {
  std::string text = Text();
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return min_;
  return Clamp(value);
}

void SpinEdit::SetValue(int value) {
  value = Clamp(value);
  SendMessageW(arrows_, UDM_SETPOS32, 0, value);
  SetText(std::to_string(value));
}

void SpinEdit::SetLimits(int minValue, int maxValue) {
  min_ = minValue;
  max_ = maxValue;
  if (Limited())
    SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  else
    SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN), static_cast<LPARAM>(INT_MAX));
}

void SpinEdit::SetBounds(int left, int top, int width, int height) {
  Edit::SetBounds(left, top, width, height);
  if (arrows_) AttachArrows();
}

void SpinEdit::SetVisible(bool visible) {
  Edit::SetVisible(visible);
  if (arrows_) ShowWindow(arrows_, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace kv::forms
