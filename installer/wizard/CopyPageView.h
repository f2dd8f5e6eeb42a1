// The copy page's bar and value labels (percentage, current file, bytes
// downloaded) as the unpacking and the downloads drive them. Those report far
// more often than anyone can read (every block of an archive, every piece of
// a transfer) and every change of a control costs a repaint, so the controls
// follow at most once per period, and only where a value changed; the
// window's messages are handled at a pace of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "CopyProgress.h"
#include "PaceGate.h"
#include "StdControls.h"

namespace kv::installer {

class CopyPageView {
 public:
  // `done` may be null (no download statistics).
  CopyPageView(forms::ProgressBar& bar, forms::Label& percent, forms::Label& file, forms::Label* done,
               std::chrono::milliseconds period = std::chrono::milliseconds(kCopyViewPeriodMs),
               std::chrono::milliseconds messagesPeriod = std::chrono::milliseconds(kCopyViewMessagesMs));

  void SetRange(std::int64_t maximum);  // and position 0
  void SetPosition(std::int64_t position);
  void SetPercent(const std::string& text);
  void SetFile(const std::string& text);
  void SetDone(const std::string& text);

  // What changed reaches the controls at most once per period; pending
  // window messages are processed at most once per messages period, and
  // whenever the controls changed.
  void Pump();
  // The same now.
  void PumpNow();
  // What changed reaches the controls now; no message is processed.
  void Show();

 private:
  struct Values {
    std::int64_t max = -1;
    std::int64_t position = -1;
    std::string percent, file, done;
  };
  forms::ProgressBar& bar_;
  forms::Label& percent_;
  forms::Label& file_;
  forms::Label* done_;
  PaceGate pace_;
  PaceGate messages_;
  Values wanted_, shown_;
};

}  // namespace kv::installer
