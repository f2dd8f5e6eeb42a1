/*
 * Setters record the values the copy page should show in wanted_, and Show copies to the controls
 * only those that differ from shown_, which records what the controls display now. Pump runs Show
 * only when the display gate is due and processes window messages when either gate is due; PumpNow
 * does both at once.
 */
#include "CopyPageView.h"

#include "Application.h"

namespace kv::installer {

CopyPageView::CopyPageView(forms::ProgressBar& bar, forms::Label& percent, forms::Label& file, forms::Label* done,
                           std::chrono::milliseconds period, std::chrono::milliseconds messagesPeriod)
    : bar_(bar), percent_(percent), file_(file), done_(done), pace_(period), messages_(messagesPeriod) {
  // shown_ starts from the labels' current texts so an unchanged text is not written again; max
  // and position stay -1, so the first Show always sets the bar.
  shown_.percent = percent_.Text();
  shown_.file = file_.Text();
  if (done_) shown_.done = done_->Text();
  // With wanted_ equal to shown_, nothing is pending until a setter runs.
  wanted_ = shown_;
}

void CopyPageView::SetRange(std::int64_t maximum) {
  wanted_.max = maximum;
  wanted_.position = 0;
}
void CopyPageView::SetPosition(std::int64_t position) { wanted_.position = position; }
void CopyPageView::SetPercent(const std::string& text) { wanted_.percent = text; }
void CopyPageView::SetFile(const std::string& text) { wanted_.file = text; }
void CopyPageView::SetDone(const std::string& text) { wanted_.done = text; }

void CopyPageView::Pump() {
  // Both gates are asked before either result is used, so the messages gate is consulted even on
  // calls where the display gate is due.
  const bool show = pace_.Due();
  const bool messages = messages_.Due();
  if (show) Show();
  if (show || messages) forms::Application::Instance().ProcessMessages();
}

void CopyPageView::PumpNow() {
  Show();
  forms::Application::Instance().ProcessMessages();
}

void CopyPageView::Show() {
  // The bar counts in ints; larger counts are scaled down to its range.
  const std::int64_t divisor = ProgressBarDivisor(wanted_.max);
  if (wanted_.max != shown_.max) {
    bar_.SetRange(0, static_cast<int>(wanted_.max / divisor));
    shown_.max = wanted_.max;
    // The divisor may change with the range, so the position is sent again in the new scale even
    // when its raw value is unchanged.
    shown_.position = -1;
  }
  if (wanted_.position != shown_.position) {
    bar_.SetPosition(static_cast<int>(wanted_.position / divisor));
    shown_.position = wanted_.position;
  }
  // The assignment inside the call updates shown_ and passes the new text in one step.
  if (wanted_.percent != shown_.percent) percent_.SetText(shown_.percent = wanted_.percent);
  if (wanted_.file != shown_.file) file_.SetText(shown_.file = wanted_.file);
  // Without a done label its wanted text is kept but never shown.
  if (done_ && wanted_.done != shown_.done) done_->SetText(shown_.done = wanted_.done);
}

}  // namespace kv::installer
