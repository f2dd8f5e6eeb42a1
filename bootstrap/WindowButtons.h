// The picture buttons of the bootstrapper's window, in one row at its bottom
// right: Start, Mégsem (cancel), Befejezés (finish) and Tovább (the proxy
// screen's retry). Each screen shows its own one or two of them.
#pragma once

#include <functional>

#include "PictureControl.h"

namespace kv::bootstrap {

class TWindowButtons {
 public:
  // Adds the buttons to `parent` (the window's background).
  explicit TWindowButtons(forms::Control& parent);
  TWindowButtons(const TWindowButtons&) = delete;
  TWindowButtons& operator=(const TWindowButtons&) = delete;

  // Every button hidden, each at its place on the main screen.
  void Reset();
  void HideAll();
  // The main screen: Mégsem and Start.
  void ShowMain();
  // The progress screen: Mégsem alone, in Start's place. Returns whether it
  // already stood there (an earlier year's progress).
  bool ShowCancelAlone();
  // The finished screen: Befejezés alone.
  void ShowFinish();
  // The proxy screen: Mégsem and Tovább.
  void ShowRetry();
  int Top() const;
  // The cancel picture held (shown disabled, greyed, taking no click) or let go.
  void HoldCancel(bool held);

  std::function<void()> OnStart;
  std::function<void()> OnCancel;
  std::function<void()> OnFinish;
  std::function<void()> OnRetry;

  // What the window shows, for tests.
  const TPicture& Start() const { return *start_; }
  const TPicture& Cancel() const { return *cancel_; }
  const TPicture& Finish() const { return *finish_; }
  const TPicture& Retry() const { return *retry_; }

 private:
  TPicture* start_;
  TPicture* cancel_;
  TPicture* finish_;
  TPicture* retry_;
};

}  // namespace kv::bootstrap
