#include "MessDlgs.h"

#include "Application.h"
#include "CustomControl.h"
#include "StdControls.h"
#include "Win32Text.h"

namespace kv::installer {

namespace {

// Measures with the dialog's font on a screen context, as the dialog's canvas would.
class FormMetrics : public MessageDialogMetrics {
 public:
  explicit FormMetrics(forms::Form& form) : form_(form), font_(screen_.Get(), form.FontHandle()) {}

  Size TextExtent(std::string_view text) override {
    const std::wstring wide = win::Widen(text);
    SIZE size{};
    GetTextExtentPoint32W(screen_.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return {size.cx, size.cy};
  }

  Size WrappedTextExtent(std::string_view text, int maxWidth) override {
    // As the word-wrapping label draws it: a word longer than the line breaks.
    const std::wstring wide = win::Widen(text);
    RECT rect{0, 0, maxWidth, 0};
    DrawTextW(screen_.Get(), wide.c_str(), static_cast<int>(wide.size()), &rect, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

  // The owner is the window active now, as the modal showing makes it; with
  // none, the primary monitor's. For the primary monitor the system's own
  // work-area setting is asked, the one a desktop bar sets (Wine keeps it
  // apart from its record of the monitor).
  DialogRect WorkArea() override {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{};
    const bool known = GetMonitorInfoW(MonitorFromWindow(GetActiveWindow(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    if (known && !(monitor.dwFlags & MONITORINFOF_PRIMARY))
      work = monitor.rcWork;
    else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
      work = known ? monitor.rcWork : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
  }

  int ScrollBarWidth() override { return GetSystemMetrics(SM_CXVSCROLL); }

  Size OuterSize(Size client) override {
    RECT rect{0, 0, client.width, client.height};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongW(form_.Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(form_.Handle(), GWL_EXSTYLE)));
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

 private:
  forms::Form& form_;
  forms::WindowDc screen_;
  forms::SelectObjectScope font_;
};

LPCWSTR SystemIcon(TMsgDlgType dlgType) {
  switch (dlgType) {
    case mtWarning:
      return IDI_EXCLAMATION;
    case mtError:
      return IDI_HAND;
    case mtInformation:
      return IDI_ASTERISK;
    case mtConfirmation:
      return IDI_QUESTION;
    case mtCustom:
      break;
  }
  return nullptr;
}

void Place(forms::Control& control, const DialogRect& r) { control.SetBounds(r.left, r.top, r.width, r.height); }

}  // namespace

TMessageForm::TMessageForm() : forms::Form(nullptr, "", forms::BorderStyle::Dialog) {
  // The form already takes the system's message font.
}

void TMessageForm::HelpButtonClick() { forms::Application::Instance().HelpContext(HelpContext); }

std::unique_ptr<TMessageForm> CreateLangMessageDialog(std::string_view msg, TMsgDlgType dlgType,
                                                      TMsgDlgButtons buttons, int language) {
  auto form = std::make_unique<TMessageForm>();
  FormMetrics metrics(*form);
  const MessageDialogLayout layout = LayOutMessageDialog(msg, dlgType, buttons, language, metrics);

  form->SetClientSize(layout.clientWidth, layout.clientHeight);
  form->SetBounds(layout.left, layout.top, form->Width(), form->Height());
  form->SetCaption(layout.captionIsTitle ? std::string_view(forms::Application::Instance().Title()) : layout.caption);

  if (layout.hasIcon) {
    auto& image = form->Add<forms::Image>("Image");
    image.SetIcon(LoadIconW(nullptr, SystemIcon(dlgType)));
    Place(image, layout.icon);
  }
  if (layout.messageScrolls) {
    // Line breaks of the text are CR LF in the box, whatever the caller wrote.
    std::string lines;
    for (std::size_t i = 0; i < msg.size(); ++i) {
      if (msg[i] == '\n' && (i == 0 || msg[i - 1] != '\r')) lines += '\r';
      lines += msg[i];
    }
    auto& message = form->Add<forms::Memo>("Message");
    message.SetReadOnly(true);
    message.SetColor(forms::clBtnFace);
    // Its own margins as the layout counts them, so the lines break where
    // the measure broke them.
    SendMessageW(message.Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELONG(kScrollingTextMargin, kScrollingTextMargin));
    message.SetText(lines);
    Place(message, layout.message);
  } else {
    auto& message = form->Add<forms::Label>("Message", msg);
    message.SetWordWrap(true);
    Place(message, layout.message);
  }

  TMessageForm* self = form.get();
  forms::Button* defaultButton = nullptr;
  for (const MessageDialogButton& b : layout.buttons) {
    auto& button = form->Add<forms::Button>(std::string(b.name), b.caption);
    button.SetModalResult(b.modalResult);
    button.SetDefault(b.isDefault);
    button.SetCancel(b.isCancel);
    if (b.button == mbHelp) button.OnClick = [self] { self->HelpButtonClick(); };
    Place(button, b.bounds);
    if (b.isDefault) defaultButton = &button;
  }
  // The marked default button has the focus when the dialog opens, so Enter
  // presses it wherever it stands in the row.
  if (defaultButton) form->OnActivate = [defaultButton] { defaultButton->SetFocus(); };
  return form;
}

int LangMessageDlgPos(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx, int x, int y,
                      int language) {
  const std::unique_ptr<TMessageForm> form = CreateLangMessageDialog(msg, dlgType, buttons, language);
  form->HelpContext = helpCtx;
  if (x >= 0) form->SetLeft(x);
  if (y >= 0) form->SetTop(y);
  return form->ShowModal();
}

int LangMessageDlg(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx, int language) {
  return LangMessageDlgPos(msg, dlgType, buttons, helpCtx, -1, -1, language);
}

}  // namespace kv::installer
