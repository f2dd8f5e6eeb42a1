// For the screenshot tools: closes whatever form is active once the time it
// is to be shown for has passed, so the tool ends by itself.
#pragma once

#include "Application.h"
#include "Form.h"
#include "Timer.h"

namespace kv::installer {

class ShotCloser {
 public:
  explicit ShotCloser(unsigned shownForMs) : timer_("closer", shownForMs) {
    timer_.OnTimer = [this] {
      timer_.Stop();
      if (forms::Form* form = forms::Application::Instance().ActiveForm()) form->Close();
    };
    timer_.Start();
  }

 private:
  forms::Timer timer_;
};

}  // namespace kv::installer
