// The destination dialog under Wine, over the test drives (D: fixed, E:
// CD-ROM, N: network): shown, its buttons pressed by name.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Application.h"
#include "FolderControls.h"
#include "MessDlgs.h"
#include "RunState.h"
#include "ScratchFolder.h"
#include "SetupDestination.h"
#include "ShownForms.h"
#include "StdControls.h"
#include "Timer.h"
#include "UserInput.h"
#include "WaitUntil.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

// 2^60 bytes, more than any test drive can have free, so the not-enough-space warning always
// comes.
constexpr std::int64_t kHuge = 1LL << 60;

class DestinationDialogTest : public ::testing::Test, protected ShownForms {
 protected:
  void SetUp() override {
    dir_ = scratch_.Path();
    // Only KELVORA.WIN and its 2024 child exist here, so a destination under KELVORA.WIN\2025 has
    // KELVORA.WIN as its nearest existing parent.
    fs::create_directories(dir_ / "KELVORA.WIN" / "2024");
    script_ = win::Narrow((dir_ / "setup.inf").wstring());
    // Each test starts from the base script. Tests that need options rewrite it with WriteScript
    // before they build the dialog, because the dialog already shows the script's locks right
    // after it is constructed.
    WriteScript("");
    // D: is a test drive shared by all tests, so this folder is made for each test and removed
    // again in TearDown.
    fs::create_directories("D:\\Adatok\\Morvel");
  }
  void TearDown() override {
    // A test that failed before its form appeared can leave a timer waiting; stopping both keeps
    // it from acting on the next test's forms.
    StopWaiting();
    fs::remove_all("D:\\Adatok");
  }
  // `extra` is appended after the base sections, so a test can add sections such as [Setup
  // Options] without repeating the dialog texts.
  void WriteScript(const std::string& extra) {
    std::ofstream(script_, std::ios::binary)
        << "[Destination Dialog]\r\nTitle=C\xE9lmappa\r\nSelectedFolder=Telep\xEDt\xE9si mappa:\r\n"
           "Folders=Mapp\xE1k:\r\nDrives=Meghajt\xF3k:\r\nAvailableSpace=Szabad hely:\r\n"
           "RequiredSpace=Sz\xFCks\xE9ges hely:\r\nOKButton=OK\r\nCancelButton=M\xE9gsem\r\n"
           "[ErrorMessages]\r\nNotEnoughSpace=Kev\xE9s a hely!\r\n"
           "[Configuration]\r\nPath=C:\\KELVORA.WIN\\2025\\\r\n"
        << extra;
  }
  // Gives a path under the scratch folder in the same narrow form in which the dialog's texts are
  // compared.
  std::string Folder(const char* sub) const { return win::Narrow((dir_ / sub).wstring()); }

  // Presses OK and answers the message box that follows; returns its text.
  std::string PressOkAndAnswerMessage(TDestinationChangeForm& dialog, std::function<void()> afterMessage = {}) {
    std::string message = "<no message>";
    // The warning is a form opened modally from the OK handler, so it is caught by the message
    // timer from inside its own loop; Press below returns only after the box is answered, so
    // `message` is set by then.
    WhenShown<TMessageForm>([&, afterMessage](TMessageForm& box) {
      message = Text(box, "Message");
      Press(box, "OK");
      if (afterMessage) afterMessage();
    });
    Press(dialog, "OKButton");
    return message;
  }

  // Presses the dialog's OK and answers the system message box that
  // follows with OK; `afterMessage` runs once the box has gone.
  std::string PressOkAndAnswerSystemMessage(TDestinationChangeForm& dialog, std::function<void()> afterMessage) {
    std::string message = "<no message>";
    // The refusal comes as a system message box, not a form, so WhenShown cannot see it; this
    // timer polls the thread's windows until such a box is visible.
    boxTimer_.OnTimer = [this, &message] {
      HWND box = FindThreadMessageBox();
      if (!box) return;
      // Stopped before answering because the box closes only once the posted command is handled,
      // and a further tick would find it again.
      boxTimer_.Stop();
      wchar_t text[512] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 512);
      message = win::Narrow(text);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    };
    boxTimer_.SetInterval(10);
    boxTimer_.Start();
    Press(dialog, "OKButton");  // returns once the box has been answered
    // Stopped here as well, so the timer never runs after `message`, a local it writes to, is
    // gone.
    boxTimer_.Stop();
    if (afterMessage) afterMessage();
    return message;
  }

  // EnumThreadWindows callback: TRUE goes on to the next window, and FALSE stops at the first
  // visible "#32770" window after storing it through `data`.
  static BOOL CALLBACK MatchMessageBox(HWND window, LPARAM data) {
    wchar_t className[16] = {};
    // 16 wide characters hold "#32770" and its terminator; a longer class name is cut short and
    // cannot match.
    GetClassNameW(window, className, 16);
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
  }
  static HWND FindThreadMessageBox() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchMessageBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  testkit::ScratchFolder scratch_{"kv-destination"};
  fs::path dir_;
  std::string script_;
  forms::Timer boxTimer_{"box"};
};

TEST_F(DestinationDialogTest, ADestinationThatDoesNotExistIsReturnedUnchangedAndTheTreeShowsItsParent) {
  // Free choice is not granted, but the base script stores nothing, so no control is locked.
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  EXPECT_EQ(dialog.Caption(), "C\xC3\xA9lmappa");
  EXPECT_EQ(Text(dialog, "FolderByTypeLabel"), "Telep\xC3\xADt\xC3\xA9si mappa:");
  EXPECT_EQ(Text(dialog, "CancelButton"), "M\xC3\xA9gsem");
  // Drive C is preselected from the script's Path, C:\KELVORA.WIN\2025\.
  EXPECT_EQ(dialog.Find<forms::DriveComboBox>("DriveList")->Drive(), 'C');
  EXPECT_EQ(dialog.ClientWidth(), 231);
  EXPECT_EQ(dialog.ClientHeight(), 316);
  // A dialog border without border icons: no system menu, no close box.
  const LONG style = GetWindowLongW(dialog.Handle(), GWL_STYLE);
  EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(style & WS_CAPTION, 0);

  dialog.SetRequiredSpace(3LL * 1024 * 1024 * 1024);
  // 3 GiB / 1024 = 3145728 K, shown grouped by threes.
  EXPECT_EQ(Text(dialog, "Label6"), "3 145 728 K");
  const std::string destination = Folder("KELVORA.WIN\\2025\\adat");
  dialog.SetFolder(destination);
  // The 2025\adat part does not exist, so the tree opens the nearest existing parent while the
  // folder line keeps the whole destination.
  EXPECT_EQ(dialog.Find<forms::DirectoryListBox>("FolderList")->Directory(), Folder("KELVORA.WIN"));
  EXPECT_EQ(Text(dialog, "eFolder"), destination);
  EXPECT_NE(Text(dialog, "Label5"), "0 K");

  // 1 K is required, so OK raises no space warning and a plain press closes the dialog.
  dialog.SetRequiredSpace(1024);
  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) { Press(shown, "OKButton"); });
  EXPECT_EQ(dialog.ShowModal(), forms::mrOk);
  EXPECT_EQ(dialog.ChosenFolder(), destination);
}

TEST_F(DestinationDialogTest, ACdRomDriveIsRefusedAndTheDialogStaysOpen) {
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  // E: is the CD-ROM test drive.
  dialog.SetFolder("E:\\");
  EXPECT_EQ(dialog.Find<forms::DriveComboBox>("DriveList")->Drive(), 'E');
  std::string message;
  bool stillOpen = false;
  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) {
    // `afterMessage` runs once the box is gone; pumping messages first lets the dialog finish
    // handling the refused OK before its visibility is read.
    message = PressOkAndAnswerSystemMessage(shown, [&] {
      forms::Application::Instance().ProcessMessages();
      stillOpen = shown.Visible();
      Press(shown, "CancelButton");
    });
  });
  // Only Cancel closes it, so mrCancel shows that the refused OK never closed the dialog.
  EXPECT_EQ(dialog.ShowModal(), forms::mrCancel);
  EXPECT_EQ(message, "Cannot install to CD-ROM / Nem telep\xC3\xADthet CD lemezre");
  EXPECT_TRUE(stillOpen);
}

TEST_F(DestinationDialogTest, TooLittleSpaceWarnsWithTheScriptsTextAndStillAccepts) {
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  dialog.SetRequiredSpace(kHuge);
  dialog.SetFolder("D:\\Adatok\\Morvel");
  std::string message;
  // The warning is a TMessageForm with the script's NotEnoughSpace text; after it is answered, OK
  // still closes the dialog with the folder chosen.
  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) { message = PressOkAndAnswerMessage(shown); });
  EXPECT_EQ(dialog.ShowModal(), forms::mrOk);
  EXPECT_EQ(message, "Kev\xC3\xA9s a hely!");
  EXPECT_EQ(dialog.ChosenFolder(), "D:\\Adatok\\Morvel");
}

TEST_F(DestinationDialogTest, ANetworkDriveIsAccepted) {
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  // N: is the network test drive; no box follows, so a plain press is enough.
  dialog.SetFolder("N:\\");
  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) { Press(shown, "OKButton"); });
  EXPECT_EQ(dialog.ShowModal(), forms::mrOk);
  EXPECT_EQ(dialog.ChosenFolder(), "N:\\");
}

TEST_F(DestinationDialogTest, StoredDriveAndFolderLockTheControlsUnlessFreeChoiceWasGranted) {
  WriteScript("[Setup Options]\r\nStoredFolder=1\r\nStoredDrive=1\r\n");
  {
    TDestinationChangeForm dialog(nullptr, script_, false, 11);
    auto* drives = dialog.Find<forms::DriveComboBox>("DriveList");
    auto* tree = dialog.Find<forms::DirectoryListBox>("FolderList");
    EXPECT_FALSE(drives->Enabled());
    EXPECT_FALSE(tree->Enabled());
    EXPECT_TRUE(dialog.FolderLocked());
    // With both stored and free choice not granted, neither the drive nor the folder line is
    // filled from the script's Path.
    EXPECT_EQ(drives->Drive(), '\0');  // no drive preselected
    EXPECT_EQ(Text(dialog, "eFolder"), "");
    // The destination still selects its drive (a lower-case letter too).
    dialog.SetFolder("d:\\Adatok\\Morvel");
    EXPECT_EQ(drives->Drive(), 'D');
    EXPECT_FALSE(tree->Enabled());
  }
  {
    // The third argument grants free choice: both controls stay enabled and drive C is
    // preselected, as with no stored options.
    TDestinationChangeForm dialog(nullptr, script_, true, 11);
    EXPECT_TRUE(dialog.Find<forms::DriveComboBox>("DriveList")->Enabled());
    EXPECT_TRUE(dialog.Find<forms::DirectoryListBox>("FolderList")->Enabled());
    EXPECT_FALSE(dialog.FolderLocked());
    EXPECT_EQ(dialog.Find<forms::DriveComboBox>("DriveList")->Drive(), 'C');
  }
}

TEST_F(DestinationDialogTest, ALockedTreeShowsTheRootOfAChosenDrive) {
  WriteScript("[Setup Options]\r\nStoredFolder=1\r\n");
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  auto* drives = dialog.Find<forms::DriveComboBox>("DriveList");
  // With only the folder stored and no free choice, picking a drive opens its root rather than its
  // current folder, and the line shows that root.
  drives->SetDrive('D');
  EXPECT_EQ(dialog.Find<forms::DirectoryListBox>("FolderList")->Directory(), "D:\\");
  EXPECT_EQ(Text(dialog, "eFolder"), "D:\\");
}

TEST_F(DestinationDialogTest, WithTheLastFolderAppendedEveryPickedFolderGetsTheScriptsFolderName) {
  // The appended name is the last part of the script's Path C:\KELVORA.WIN\2025\, so it is "2025".
  WriteScript("[Setup Options]\r\nStoredLastFolder=1\r\n");
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  EXPECT_TRUE(dialog.AppendLastFolder());
  EXPECT_EQ(dialog.LastFolderName(), "2025");
  auto* tree = dialog.Find<forms::DirectoryListBox>("FolderList");
  // Setting the tree's directory rewrites the line as that directory plus a backslash and "2025".
  tree->SetDirectory("D:\\Adatok");
  EXPECT_EQ(Text(dialog, "eFolder"), "D:\\Adatok\\2025");
  tree->SetItemIndex(tree->IndexOf("Morvel"));
  // Opening a child folder puts the name after the newly opened folder, not after the old one.
  tree->OpenSelected();
  EXPECT_EQ(Text(dialog, "eFolder"), "D:\\Adatok\\Morvel\\2025");
  // Choosing a drive opens its current folder, never one named after the year.
  dialog.Find<forms::DriveComboBox>("DriveList")->SetDrive('D');
  EXPECT_EQ(tree->Directory(), "D:\\");
  EXPECT_EQ(Text(dialog, "eFolder"), "D:\\2025");
  EXPECT_NE(Text(dialog, "Label5"), "0 K");
}

TEST_F(DestinationDialogTest, TheTreeFollowsTheKeyboardAndOkReturnsTheFolderShown) {
  // The folder name has a non-ASCII letter, made through Widen, so the tree's UTF-8 texts must
  // match the names on disk.
  fs::create_directories(win::Widen("D:\\Adatok\\Nyomtatv\xC3\xA1nyok"));
  TDestinationChangeForm dialog(nullptr, script_, false, 11);
  dialog.SetFolder("D:\\Adatok");
  auto* tree = dialog.Find<forms::DirectoryListBox>("FolderList");
  std::vector<std::string> faults;
  // Pumps the dialog's messages until the condition holds.
  const auto comes = [](const std::function<bool()>& condition) {
    return testkit::WaitUntil([&] {
      forms::Application::Instance().ProcessMessages();
      return condition();
    });
  };
  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) {
    SetForegroundWindow(shown.Handle());
    // The folder line is disabled: the tree is the first input.
    if (!comes([&] { return GetFocus() == tree->Handle(); })) faults.push_back("the tree does not hold the focus");
    // Each key gives what the folder line shows and which folder the tree has open afterwards: the
    // arrows move the selection and the line follows it, and only Return opens a folder.
    struct Step {
      WORD key;
      const char* folderLine;
      const char* open;
    } steps[] = {
        {VK_DOWN, "D:\\Adatok\\Morvel", "D:\\Adatok"},
        {VK_DOWN, "D:\\Adatok\\Nyomtatv\xC3\xA1nyok", "D:\\Adatok"},
        {VK_RETURN, "D:\\Adatok\\Nyomtatv\xC3\xA1nyok", "D:\\Adatok\\Nyomtatv\xC3\xA1nyok"},
        {VK_UP, "D:\\Adatok", "D:\\Adatok\\Nyomtatv\xC3\xA1nyok"},
    };
    for (const Step& step : steps) {
      testkit::PressKey(step.key);
      // A mismatch is recorded in `faults` and reported after ShowModal returns.
      if (!comes([&] { return Text(shown, "eFolder") == step.folderLine && tree->Directory() == step.open; }))
        faults.push_back("after key " + std::to_string(step.key) + " the line shows " + Text(shown, "eFolder") +
                         " and the tree opens " + tree->Directory());
    }
    RECT ok{};
    GetWindowRect(shown.Find<forms::Button>("OKButton")->Handle(), &ok);
    // OK is clicked with the mouse at its centre, as a user would click it, not through BM_CLICK.
    testkit::ClickOnScreen({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
  });
  EXPECT_EQ(dialog.ShowModal(), forms::mrOk);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  // After Up the line shows D:\Adatok while the tree still has the subfolder open; OK returns the
  // line, not the folder that is open.
  EXPECT_EQ(dialog.ChosenFolder(), "D:\\Adatok");
}

TEST_F(DestinationDialogTest, CancelLeavesTheDestinationUntouched) {
  // ChooseDestinationFolder takes its script from the run state, so it points at this test's
  // script and is cleared at the end.
  installer::Run().SetupInfPath = script_;
  std::string destination = "D:\\Adatok\\Morvel";
  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) {
    shown.Find<forms::DirectoryListBox>("FolderList")->SetDirectory("D:\\Adatok");
    Press(shown, "CancelButton");
  });
  // Cancel returns false and leaves the string as it was, even though the tree was moved.
  EXPECT_FALSE(ChooseDestinationFolder(nullptr, 0, destination));
  EXPECT_EQ(destination, "D:\\Adatok\\Morvel");

  WhenShown<TDestinationChangeForm>([&](TDestinationChangeForm& shown) {
    shown.Find<forms::DirectoryListBox>("FolderList")->SetDirectory("D:\\Adatok");
    Press(shown, "OKButton");
  });
  // OK returns true and writes the folder shown back into `destination`.
  EXPECT_TRUE(ChooseDestinationFolder(nullptr, 0, destination));
  EXPECT_EQ(destination, "D:\\Adatok");
  installer::Run().SetupInfPath.clear();
}

}  // namespace
}  // namespace kv::installer
