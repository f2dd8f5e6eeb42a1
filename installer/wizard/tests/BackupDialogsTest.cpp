// The archive reader's standard dialogs for the volume prompt and the error
// report under Wine, pressed from a timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Application.h"
#include "BackupDialogs.h"
#include "BackupTestSupport.h"
#include "MessDlgs.h"
#include "StdControls.h"
#include "Timer.h"

namespace kv::installer::test {
namespace {

class BackupDialogs : public ::testing::Test {
 protected:
  // Presses `button` on the next message dialog shown, noting its text.
  void PressWhenShown(std::string button) {
    // The timer callback returns until the active form is a visible TMessageForm. Then it stops
    // the timer, so each PressWhenShown call presses once, and records "Caption: Message" in
    // shown.
    timer_.OnTimer = [this, button] {
      auto* dialog = dynamic_cast<TMessageForm*>(forms::Application::Instance().ActiveForm());
      if (!dialog || !dialog->Visible()) return;
      timer_.Stop();
      shown.push_back(dialog->Caption() + ": " + dialog->Find<forms::Label>("Message")->Text());
      // BM_CLICK is sent, so the click is handled before SendMessageW returns.
      SendMessageW(dialog->Find<forms::Button>(button)->Handle(), BM_CLICK, 0, 0);
    };
    timer_.SetInterval(10);
    timer_.Start();
  }
  // Stopping here keeps a timer that never found a dialog from firing into a later test.
  void TearDown() override { timer_.Stop(); }

  TempFolder dir;
  std::string archive = dir / "data1.dat";
  std::vector<std::string> shown;

 private:
  forms::Timer timer_{"press"};
};

TEST_F(BackupDialogs, VolumePromptAsksWithOkAndCancel) {
  ArchiveOptions options;
  options.volumeSize = 1000;
  {
    ArchiveWriter w(archive, options);
    // 1200 stored bytes with a volume size of 1000 spill into a second volume, so restoring asks
    // for disk 2.
    w.AddFile("a.txt", std::string(1200, 'a'), 0, {BlockKind::Stored, 300});
  }
  TBackupFile backup;
  UseStandardDialogs(backup);

  // Cancelling the volume prompt makes Restore fail and leaves no partial a.txt, while the later
  // OK lets it finish.
  PressWhenShown("Cancel");
  EXPECT_FALSE(backup.Restore(archive, dir.Path()));
  EXPECT_FALSE(FileExists(dir / "a.txt"));

  PressWhenShown("OK");
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));
  EXPECT_EQ(ReadFile(dir / "a.txt"), std::string(1200, 'a'));

  EXPECT_THAT(shown, ::testing::Each("Information: Please insert disk 2 and click OK to continue."));
  // One prompt per restore, two restores, two entries.
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(BackupDialogs, ErrorWithoutHandlerShowsTheErrorBox) {
  {
    ArchiveWriter w(archive);
    FileOptions bad;
    // Corrupt compressed data with only the standard dialogs set must end in an error box that the
    // test dismisses with OK.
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
