// The proxy screen's fields on the bootstrapper's window: server, port, user
// name and password, and two ticks (proxy on, simple authentication) drawn as
// pictures over hidden check boxes. The fields are laid out as a group and
// moved onto the window's lower half the first time the screen shows.
#pragma once

#include "ProxyFields.h"
#include "PictureControl.h"
#include "StdControls.h"

namespace kv::bootstrap {

class TProxyPanel {
 public:
  // Adds its controls to `parent` (the window's background), hidden.
  explicit TProxyPanel(forms::Control& parent);
  TProxyPanel(const TProxyPanel&) = delete;
  TProxyPanel& operator=(const TProxyPanel&) = delete;

  void Fill(const TProxyFields& fields);
  TProxyFields Fields() const;
  // Shows or hides the screen's fields; moves them into place first.
  void SetVisible(bool visible);

  // What the window shows, for tests.
  const forms::Edit& ServerName() const { return *serverName_; }
  const forms::Edit& Port() const { return *port_; }
  const forms::Edit& UserName() const { return *userName_; }
  const forms::Edit& Password() const { return *password_; }
  const forms::CheckBox& ServerEnableBox() const { return *enableBox_; }
  const forms::CheckBox& AuthenticationBox() const { return *authBox_; }
  const forms::Label& ServerEnableCaption() const { return *enableCaption_; }
  const forms::Label& AuthenticationCaption() const { return *authCaption_; }
  const TPicture& ServerEnableTicked() const { return *enableTicked_; }
  const TPicture& ServerEnableUnticked() const { return *enableUnticked_; }
  const TPicture& AuthenticationTicked() const { return *authTicked_; }
  const TPicture& AuthenticationUnticked() const { return *authUnticked_; }

 private:
  void MoveIntoPlace();
  void ShowTicks(bool visible);
  void Toggle(forms::CheckBox& box);

  forms::Label* serverNameTitle_;
  forms::Edit* serverName_;
  forms::Label* portTitle_;
  forms::Edit* port_;
  forms::Label* userNameTitle_;
  forms::Edit* userName_;
  forms::Label* passwordTitle_;
  forms::Edit* password_;
  forms::CheckBox* enableBox_;
  forms::Label* enableCaption_;
  forms::CheckBox* authBox_;
  forms::Label* authCaption_;
  TPicture* enableTicked_;
  TPicture* enableUnticked_;
  TPicture* authTicked_;
  TPicture* authUnticked_;
  bool movedIntoPlace_ = false;
};

}  // namespace kv::bootstrap
