#include "BackupDialogs.h"

#include "MessDlgs.h"

namespace kv::installer {

namespace {

// The language whose dialog texts are the standard English ones.
constexpr int kEnglish = 1;

}  // namespace

void UseStandardDialogs(TBackupFile& backup) {
  backup.ShowErrorDialog = [](const std::string& text) {
    LangMessageDlg(text, mtError, {mbOK}, 0, kEnglish);
  };
  backup.AskOkCancelDialog = [](const std::string& text) {
    return LangMessageDlg(text, mtInformation, {mbOK, mbCancel}, 0, kEnglish) == forms::mrOk;
  };
}

}  // namespace kv::installer
