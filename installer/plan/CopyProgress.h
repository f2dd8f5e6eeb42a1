// The copy page as the install steps see it: its progress bar (with the base
// to which an archive's percentage is added), its status line, the two file
// labels and the message pump. The wizard derives from it and shows the
// values; tests use it as it is and read them back.
#pragma once

#include <cstdint>
#include <string>

namespace kv::installer {

// The least time between two changes of the copy page's bar and labels while
// archives unpack or packages download: four times a second follows the work
// closely enough for the eye, and every change repaints the bar (under Wine's
// themed drawing that cost a download 3 % at twelve times a second).
inline constexpr int kCopyViewPeriodMs = 250;
// Window messages (the user's input, painting) are handled this often
// meanwhile.
inline constexpr int kCopyViewMessagesMs = 80;

// The progress bar counts in 32 bits: counts above its range (the bytes of a
// package past 2 GB) are shown divided by this (1 while they fit).
inline std::int64_t ProgressBarDivisor(std::int64_t maximum) {
  constexpr std::int64_t kLimit = 0x7FFFFFFF;
  return maximum <= kLimit ? 1 : maximum / kLimit + 1;
}

class CopyProgress {
 public:
  virtual ~CopyProgress() = default;

  std::int64_t Max() const { return max_; }
  std::int64_t Position() const { return position_; }
  std::int64_t Base() const { return base_; }

  // Maximum as given; minimum, position and base 0.
  void Reset(std::int64_t max) {
    max_ = max;
    position_ = 0;
    base_ = 0;
    Changed();
  }
  void SetBase(std::int64_t base) { base_ = base; }
  void SetPosition(std::int64_t position) {
    position_ = position;
    Changed();
  }
  void Step(std::int64_t by = 1) { SetPosition(position_ + by); }

  // The status line (ProgressStatusLabel).
  virtual void ShowStatus(const std::string& /*text*/) {}
  // The hidden percentage label (Label1).
  virtual void ShowPercent(const std::string& /*text*/) {}
  // The label of the file being worked on (Label2).
  virtual void ShowFile(const std::string& /*text*/) {}
  // Lets pending window messages be processed.
  virtual void ProcessMessages() {}
  // The standard error dialog with one OK button (the archive reader's errors).
  virtual void ShowErrorDialog(const std::string& /*text*/) {}

 protected:
  // The bar's values changed: repaint.
  virtual void Changed() {}

 private:
  std::int64_t max_ = 0;
  std::int64_t position_ = 0;
  std::int64_t base_ = 0;
};

}  // namespace kv::installer
