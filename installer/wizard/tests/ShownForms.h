// Drives the engine's windows under Wine while their modal loops run: a timer
// waits until a form of a given type is the active, visible form and then
// acts on it; buttons are pressed by name as a user's click would.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Application.h"
#include "Form.h"
#include "MessDlgs.h"
#include "StdControls.h"
#include "Timer.h"

namespace kv::installer {

class ShownForms {
 protected:
  // Message boxes are waited for on a timer of their own, so an action run
  // from a dialog's timer never replaces the function it runs in.
  template <class F>
  void WhenShown(std::function<void(F&)> action) {
    forms::Timer& timer = std::is_same_v<F, TMessageForm> ? messageTimer_ : formTimer_;
    timer.OnTimer = [&timer, action] {
      auto* form = dynamic_cast<F*>(forms::Application::Instance().ActiveForm());
      if (!form || !form->Visible()) return;
      timer.Stop();
      action(*form);
    };
    timer.SetInterval(10);
    timer.Start();
  }
  void StopWaiting() {
    formTimer_.Stop();
    messageTimer_.Stop();
  }
  static void Press(forms::Form& form, std::string_view name) {
    forms::Button* button = form.Find<forms::Button>(name);
    ASSERT_NE(button, nullptr) << name;
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  }
  static std::string Text(forms::Form& form, std::string_view name) {
    forms::Control* control = form.FindControl(name);
    return control ? control->Text() : "<" + std::string(name) + " missing>";
  }

 private:
  forms::Timer formTimer_{"press"};
  forms::Timer messageTimer_{"answer"};
};

}  // namespace kv::installer
