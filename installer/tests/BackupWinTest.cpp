// The archive reader's Windows side under Wine: restored files dated as the
// engine's own time-stamp check reads them, and the standard dialogs for the
// volume prompt and the error report, pressed from a timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Application.h"
#include "BackupTestSupport.h"
#include "BackupWin.h"
#include "MessDlgs.h"
#include "StdControls.h"
#include "Timer.h"
#include "w32Utils.h"

namespace kv::installer::test {
namespace {

// A January and a July time, so a local-time offset that differs between the two would show in one
// of them.
TEST(BackupWin, RestoredFilesCarryTheStoredTimeAsTheEngineReadsIt) {
  TempFolder dir;
  const int32_t winter = ArchiveWriter::DosTime(2024, 1, 15, 10, 22, 4);
  const int32_t summer = ArchiveWriter::DosTime(2024, 7, 15, 23, 59, 58);
  const std::string archive = dir / "data1.dat";
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "winter.txt", "w", winter);
    w.AddFile(dir / "summer.txt", "s", summer);
  }
  TBackupFile backup(WindowsBackupFileSystem());
  // The entries were added with full paths under dir, and the checks read them there.
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(GetFileTimeStamp(dir / "winter.txt"), winter);
  EXPECT_EQ(GetFileTimeStamp(dir / "summer.txt"), summer);

  auto& fs = WindowsBackupFileSystem();
  EXPECT_EQ(fs.FileAge(dir / "summer.txt"), summer);
  // FileAge gives -1 for a missing path and for a folder.
  EXPECT_EQ(fs.FileAge(dir / "missing.txt"), -1);
  EXPECT_EQ(fs.FileAge(dir.Path()), -1);
  // Month 13 is not a valid date, so SetDosTime must refuse it.
  EXPECT_FALSE(fs.SetDosTime(dir / "winter.txt", ArchiveWriter::DosTime(2024, 13, 1, 0, 0, 0)));
}

class BackupDialogs : public ::testing::Test {
 protected:
  // Presses `button` on the next message dialog shown, noting its text.
  void PressWhenShown(std::string button) {
    // The callback fires every 10 ms while the modal dialog runs. It waits for a visible message
    // form, then stops the timer, so each call presses exactly one dialog.
    timer_.OnTimer = [this, button] {
      auto* dialog = dynamic_cast<TMessageForm*>(forms::Application::Instance().ActiveForm());
      if (!dialog || !dialog->Visible()) return;
      timer_.Stop();
      // Each shown dialog is recorded as "caption: message" for the later checks.
      shown.push_back(dialog->Caption() + ": " + dialog->Find<forms::Label>("Message")->Text());
      // BM_CLICK is sent synchronously to the button, closing the dialog as a user's click would.
      SendMessageW(dialog->Find<forms::Button>(button)->Handle(), BM_CLICK, 0, 0);
    };
    timer_.SetInterval(10);
    timer_.Start();
  }
  // Stopping the timer keeps a callback holding `this` from firing after the fixture is gone.
  void TearDown() override { timer_.Stop(); }

  TempFolder dir;
  std::string archive = dir / "data1.dat";
  std::vector<std::string> shown;

 private:
  forms::Timer timer_{"press"};
};

TEST_F(BackupDialogs, VolumePromptAsksWithOkAndCancel) {
  ArchiveOptions options;
  // A 1200-byte file in 300-byte blocks with 1000-byte volumes spans two volumes, so the restore
  // must ask for disk 2.
  options.volumeSize = 1000;
  {
    ArchiveWriter w(archive, options);
    w.AddFile("a.txt", std::string(1200, 'a'), 0, {BlockKind::Stored, 300});
  }
  TBackupFile backup;
  UseStandardDialogs(backup);

  // Cancelling the prompt fails the restore and leaves no file behind.
  PressWhenShown("Cancel");
  EXPECT_FALSE(backup.Restore(archive, dir.Path()));
  EXPECT_FALSE(FileExists(dir / "a.txt"));

  PressWhenShown("OK");
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));
  EXPECT_EQ(ReadFile(dir / "a.txt"), std::string(1200, 'a'));

  EXPECT_THAT(shown, ::testing::Each("Information: Please insert disk 2 and click OK to continue."));
  // Exactly two prompts, one for each restore.
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(BackupDialogs, ErrorWithoutHandlerShowsTheErrorBox) {
  {
    ArchiveWriter w(archive);
    FileOptions bad;
    // Corrupt compressed data with no error handler set must bring up the standard error box.
    bad.fault = DataFault::CorruptZlib;
    w.AddFile("a.txt", "some text", 0, bad);
  }
  TBackupFile backup;
  UseStandardDialogs(backup);
  PressWhenShown("OK");
  EXPECT_FALSE(backup.Restore(archive, dir.Path()));
  EXPECT_THAT(shown, ::testing::ElementsAre("Error: Compression error"));
}

}  // namespace
}  // namespace kv::installer::test
