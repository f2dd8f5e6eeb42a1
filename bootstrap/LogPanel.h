// The log view of the bootstrapper's window: a memo that receives the log
// lines meant for the user, shown over the main screen's place, with its own
// pair of system buttons (Start >, Mégsem), which stay hidden in normal runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "StdControls.h"

namespace kv::bootstrap {

class TLogPanel {
 public:
  // Adds the memo and the buttons to `parent` (the window's background), hidden.
  explicit TLogPanel(forms::Control& parent);
  TLogPanel(const TLogPanel&) = delete;
  TLogPanel& operator=(const TLogPanel&) = delete;

  void AddLine(std::string_view line) { memo_->AddLine(line); }
  // The memo emptied and shown from `area`'s top left, as wide as `area`,
  // down to above the buttons.
  void ShowMemo(const RECT& area);
  void HideMemo() { memo_->Hide(); }
  void DisableNext() { next_->SetEnabled(false); }
  // The run is over: Start > goes, Mégsem takes its place as Bezár.
  void OfferClose();

  std::function<void()> OnNext;
  std::function<void()> OnCancel;

  // What the window shows, for tests.
  const forms::Memo& Memo() const { return *memo_; }
  const forms::Button& Next() const { return *next_; }
  const forms::Button& Cancel() const { return *cancel_; }

 private:
  forms::Memo* memo_;
  forms::Button* next_;
  forms::Button* cancel_;
};

}  // namespace kv::bootstrap
