// The engine's message box (questions, warnings, errors): the standard message
// dialog's look, with the caption and button texts taken from the built-in
// tables of the language the caller passes (the script's Language, or 11 for
// the engine's own Hungarian texts).
#pragma once

#include <memory>
#include <string_view>

#include "Form.h"
#include "MessDlgsLayout.h"

namespace kv::installer {

class TMessageForm : public forms::Form {
 public:
  TMessageForm();
  int HelpContext = 0;
  // The Help button: opens the application's help at HelpContext.
  void HelpButtonClick();
};

// Shows the dialog centred on the screen and returns its modal result.
int LangMessageDlg(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx, int language);
// As above; a left edge X or top edge Y of 0 or more replaces the centred one.
int LangMessageDlgPos(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx, int x, int y,
                      int language);
// The dialog laid out but not shown; the caller owns it.
std::unique_ptr<TMessageForm> CreateLangMessageDialog(std::string_view msg, TMsgDlgType dlgType,
                                                      TMsgDlgButtons buttons, int language);

}  // namespace kv::installer
