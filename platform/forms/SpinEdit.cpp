/*
 * Pairs an Edit with a system up-down control whose buddy is that edit, so the arrows write
 * numbers into the box themselves. Every text change reaches OnCommand. There Read parses the
 * text, a number past the range is put back at the nearest end and reported, and shown_ keeps the
 * last value shown. SetValue writes both the arrows' position and the text while adjusting_ is
 * set, so its own change is not handled again. min_ and max_ both 0 mean the full int range.
 */
#include "SpinEdit.h"

#include <commctrl.h>

#include <charconv>
#include <climits>
#include <string>

namespace kv::forms {

SpinEdit::SpinEdit(Control& parent, std::string name)
    : Edit(parent, std::move(name), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL) {
  // The up-down class has to be registered before CreateWindowExW can create one.
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&init);
  // The arrows are a sibling under the parent, not a child of the edit. That is why the
  // destructor, SetBounds and SetVisible handle them separately.
  arrows_ = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                            WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                            0, 0, 0, 0, parent.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // Until SetLimits is called, the arrows span the full int range, which matches the unlimited
  // default.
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

SpinEdit::Reading SpinEdit::Read(std::string_view text, int min, int max, int notANumber) {
  // Only spaces are trimmed, so a tab or other whitespace makes the text unreadable as a number.
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  // Text made only of spaces becomes empty and so reads as not a number.
  text = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The text counts as a number only if from_chars consumes all of it. "12a" and "" fail, while
  // "-5" passes.
  const bool digits = !text.empty() && end == text.data() + text.size();
  if (!digits || (error != std::errc() && error != std::errc::result_out_of_range)) return {notANumber, false};
  // Past even a long long: a run of digits, held at the end its sign points to.
  if (error == std::errc::result_out_of_range) return {text.front() == '-' ? min : max, true};
  // Example: "70000" with limits [1, 65535] gives {65535, true}.
  if (value < min) return {min, true};
  if (value > max) return {max, true};
  return {static_cast<int>(value), false};
}

SpinEdit::Reading SpinEdit::ReadText() const {
  // With no limits min_ is 0, so text that is not a number reads as 0.
  return Read(Text(), Limited() ? min_ : INT_MIN, Limited() ? max_ : INT_MAX, min_);
}

int SpinEdit::Value() const { return ReadText().value; }

void SpinEdit::OnCommand(WORD code) {
  // adjusting_ skips the change that SetValue's own SetText raises.
  if (code == EN_CHANGE && !adjusting_) {
    const Reading reading = ReadText();
    // The arrows add their step to the number without a look at an int's
    // end: one step past it comes out at the other end. It stays where it was.
    const bool wrapped = (shown_ == INT_MAX && reading.value == INT_MIN) || (shown_ == INT_MIN && reading.value == INT_MAX);
    // Example: with shown_ at INT_MAX, an up arrow shows INT_MIN. That is a valid int, not held,
    // so the old value goes back. A held reading is handled in the next branch instead.
    if (wrapped && !reading.held) {
      SetValue(shown_);
    } else if (reading.held) {
      SetValue(reading.value);
      // SetText leaves the caret elsewhere, so it is moved to the end to let typing continue after
      // the held number.
      const int length = GetWindowTextLengthW(Handle());
      SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(length), length);
      if (OnOutOfRange) OnOutOfRange(reading.value);
    }
    // Recorded after every change, so the wrap test compares against what the box showed just
    // before.
    shown_ = ReadText().value;
  }
  // The base Edit still raises OnChange for every change, including those made by SetValue.
  Edit::OnCommand(code);
}

void SpinEdit::SetValue(int value) {
  value = Clamp(value);
  // The earlier flag is restored rather than cleared, so a SetValue nested inside another keeps
  // the outer one in force.
  const bool adjusting = adjusting_;
  adjusting_ = true;
  // UDM_SETPOS32 takes the position in lParam.
  SendMessageW(arrows_, UDM_SETPOS32, 0, value);
  SetText(std::to_string(value));
  adjusting_ = adjusting;
  shown_ = value;
}

void SpinEdit::SetLimits(int minValue, int maxValue) {
  min_ = minValue;
  max_ = maxValue;
  // The current text is not clamped here. Value reads it against the new limits.
  if (Limited())
    SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  else
    SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN), static_cast<LPARAM>(INT_MAX));
}

void SpinEdit::SetBounds(int left, int top, int width, int height) {
  Edit::SetBounds(left, top, width, height);
  // Attaching the buddy again moves the arrows beside the new bounds.
  if (arrows_) AttachArrows();
}

void SpinEdit::SetVisible(bool visible) {
  Edit::SetVisible(visible);
  // SW_SHOWNA shows the arrows without activating them.
  if (arrows_) ShowWindow(arrows_, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace kv::forms
