/*
 * Builds the proxy screen on a parent: labelled edit boxes for server, port, user name and
 * password, and two real check boxes that stay hidden while pictures of a tick or an empty box
 * stand over them. The check boxes hold the state. A click on a picture or its caption calls
 * Toggle, which flips the box and shows the matching picture. Controls start at group-relative
 * coordinates and are shifted by a fixed offset the first time SetVisible(true) runs; Fill and
 * Fields move values between TProxyFields and the controls.
 */
#include "ProxyPanel.h"

#include <windows.h>

#include <functional>
#include <initializer_list>

#include "WindowLook.h"

namespace kv::bootstrap {

namespace {

// A label that answers clicks, as the two captions beside the hidden check
// boxes do.
class TClickLabel : public forms::Label {
 public:
  TClickLabel(forms::Control& parent, std::string name, std::string_view caption)
      : forms::Label(parent, std::move(name), caption) {
    // SS_NOTIFY makes the static control send STN_CLICKED and STN_DBLCLK notifications, which
    // reach OnCommand; without it the caption would ignore clicks.
    SetStyleBit(SS_NOTIFY, true);
  }
  std::function<void()> OnClick;

 protected:
  void OnCommand(WORD code) override {
    // A double click also toggles, so a quick second click on the caption still flips the box.
    if ((code == STN_CLICKED || code == STN_DBLCLK) && OnClick) OnClick();
  }
};

forms::FontSpec ProxyFont() {
  forms::FontSpec f;
  f.Name = "Segoe UI";
  f.Height = -15;
  f.TextColor = forms::clWhite;
  return f;
}

// The group's offset on the window once its controls are moved out.
constexpr int kPlaceLeft = 16;
constexpr int kPlaceTop = 266;

// Lays a tick picture over its hidden check box: same left, 2 pixels lower,
// 18 x 18.
void PlaceOver(const forms::CheckBox& box, TPicture& picture) { picture.SetBounds(box.Left(), box.Top() + 2, 18, 18); }

}  // namespace

TProxyPanel::TProxyPanel(forms::Control& parent) {
  const forms::FontSpec font = ProxyFont();
  // The helper lambdas capture parent and font by reference and are used only inside this
  // constructor.
  auto label = [&](const char* name, std::string_view text, int left, int top, int width) {
    auto& l = look::AddLabel(parent, name, text, font);
    l.SetBounds(left, top, width, 20);
    return &l;
  };
  auto clickLabel = [&](const char* name, std::string_view text, int left, int top, int width,
                        forms::CheckBox& box) {
    auto& l = parent.Add<TClickLabel>(name, text);
    l.SetFont(font);
    l.SetTransparent(true);
    l.SetBounds(left, top, width, 20);
    // The callback keeps a reference to the box it flips, so that box must exist for as long as
    // the label can be clicked.
    l.OnClick = [this, &box] { Toggle(box); };
    return &l;
  };
  auto edit = [&](const char* name, int left, int width) {
    auto& e = parent.Add<forms::Edit>(name);
    e.SetBounds(left, 54, width, 28);
    return &e;
  };
  serverNameTitle_ = label("lProxyServerName", "Proxy szerver címe:", 16, 34, 125);
  serverName_ = edit("edProxyServerName", 16, 209);
  portTitle_ = label("lProxyPort", "Port:", 239, 34, 29);
  // The port box: digits only, and the arrow keys do not change it.
  port_ = &parent.Add<forms::Edit>("nbProxyPort");
  port_->SetDigitsOnly(true);
  port_->SetBounds(239, 54, 58, 28);
  // 8080 stands until Fill replaces it.
  port_->SetText("8080");
  userNameTitle_ = label("lProxyServerUserName", "Felhasználónév:", 314, 34, 103);
  userName_ = edit("edProxyServerUserName", 314, 162);
  passwordTitle_ = label("lProxyServerPassword", "Jelszó:", 498, 34, 42);
  password_ = edit("edProxyServerPassword", 496, 174);

  enableBox_ = &parent.Add<forms::CheckBox>("cbProxyServerEnable");
  // Each box is 16 x 17 at group coordinates, and its caption starts 22 pixels further right.
  enableBox_->SetBounds(16, 94, 16, 17);
  enableCaption_ = clickLabel("lProxyServerEnable", "Proxy szerver használata", 38, 92, 160, *enableBox_);
  authBox_ = &parent.Add<forms::CheckBox>("cbProxySimpleAuthentication");
  authBox_->SetBounds(314, 94, 16, 17);
  authCaption_ = clickLabel("lProxySimpleAuthentication", "Egyszerű hitelesítés használata", 336, 92, 202, *authBox_);

  // Both pictures of a box get the same bounds over it. While the screen shows, ShowTicks keeps
  // exactly one of them visible, so a click lands on the one matching the box's state.
  auto tick = [&](const char* name, const wchar_t* bitmap, forms::CheckBox& box) {
    auto& p = parent.Add<TPicture>(name);
    p.SetBitmap(look::ResourceBitmap(bitmap));
    p.SetFill(forms::clWhite, look::kPieceFrame);
    p.SetHandCursor(true);
    PlaceOver(box, p);
    p.OnClick = [this, &box] { Toggle(box); };
    return &p;
  };
  enableTicked_ = tick("imgProxyServerEnable_checked", L"CHKBX_ON", *enableBox_);
  enableUnticked_ = tick("imgProxyServerEnable_unchecked", L"CHKBX_OFF", *enableBox_);
  authTicked_ = tick("imgProxySimpleAuthentication_checked", L"CHKBX_ON", *authBox_);
  authUnticked_ = tick("imgProxySimpleAuthentication_unchecked", L"CHKBX_OFF", *authBox_);
  // The captions beside the boxes stand at the boxes' top.
  enableCaption_->SetBounds(enableCaption_->Left(), enableBox_->Top(), 160, 20);
  authCaption_->SetBounds(authCaption_->Left(), authBox_->Top(), 202, 20);

  // Until the screen is shown its controls stay hidden, as in their group.
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           serverNameTitle_, serverName_, portTitle_, port_, userNameTitle_, userName_, passwordTitle_, password_,
           enableBox_, enableCaption_, authBox_, authCaption_, enableTicked_, enableUnticked_, authTicked_,
           authUnticked_})
    c->Hide();
}

// Only the hidden boxes are set here, not the pictures; the pictures follow at the next SetVisible
// or Toggle.
void TProxyPanel::Fill(const TProxyFields& fields) {
  enableBox_->SetChecked(fields.serverEnable);
  authBox_->SetChecked(fields.basicAuthentication);
  serverName_->SetText(fields.serverAddress);
  port_->SetText(fields.port);
  userName_->SetText(fields.userName);
  password_->SetText(fields.password);
}

TProxyFields TProxyPanel::Fields() const {
  TProxyFields f;
  f.serverEnable = enableBox_->Checked();
  f.basicAuthentication = authBox_->Checked();
  // Texts are returned as typed; trimming and port parsing happen in applyProxyFields.
  f.serverAddress = serverName_->Text();
  f.port = port_->Text();
  f.userName = userName_->Text();
  f.password = password_->Text();
  return f;
}

void TProxyPanel::SetVisible(bool visible) {
  // The shift happens before the controls are shown, so they never appear at group coordinates.
  if (visible) MoveIntoPlace();
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           serverName_, port_, userName_, password_, serverNameTitle_, portTitle_, userNameTitle_, passwordTitle_,
           enableCaption_, authCaption_})
    c->SetVisible(visible);
  // The real boxes stay hidden in both cases; only their pictures show.
  enableBox_->Hide();
  authBox_->Hide();
  ShowTicks(visible);
}

void TProxyPanel::MoveIntoPlace() {
  if (movedIntoPlace_) return;  // the offset is added once
  movedIntoPlace_ = true;
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           serverName_, port_, userName_, password_, enableBox_, authBox_, serverNameTitle_, portTitle_,
           userNameTitle_, passwordTitle_, enableCaption_, authCaption_, enableTicked_, enableUnticked_, authTicked_,
           authUnticked_}) {
    // Each control moves by (16, 266). For example, the server edit at (16, 54) ends up at (32,
    // 320).
    c->SetBounds(c->Left() + kPlaceLeft, c->Top() + kPlaceTop, c->Width(), c->Height());
    // This shows every control, including the hidden boxes and both pictures of each pair.
    // SetVisible hides the boxes and the unmatched pictures right after.
    c->Show();
  }
}

void TProxyPanel::ShowTicks(bool visible) {
  // The pictures follow the boxes' state. With proxy on and authentication off, enableTicked_ and
  // authUnticked_ show.
  const bool enable = enableBox_->Checked();
  const bool auth = authBox_->Checked();
  enableTicked_->SetVisible(visible && enable);
  enableUnticked_->SetVisible(visible && !enable);
  authTicked_->SetVisible(visible && auth);
  authUnticked_->SetVisible(visible && !auth);
}

void TProxyPanel::Toggle(forms::CheckBox& box) {
  box.SetChecked(!box.Checked());
  // Toggle is reached only from clicks on shown pictures and captions, hence true.
  ShowTicks(true);
}

}  // namespace kv::bootstrap
