// The engine's proxy values in the real registry under Wine, and the proxy
// settings dialog shown and closed by its buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Application.h"
#include "MessDlgs.h"
#include "ProxySettings.h"
#include "ShownForms.h"
#include "SpinEdit.h"
#include "StdControls.h"
#include "UserInput.h"
#include "WaitUntil.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

// Root of the tree deleted before and after each registry test, so each test starts with nothing
// stored under it and leaves nothing behind.
const std::wstring kKey = L"Software\\Kelvora\\Installer";

// True only when the engine's proxy key opens for reading, so a test can tell whether a call
// created the key.
bool KeyExists() {
  win::RegKey key;
  return key.Open(HKEY_CURRENT_USER, kEngineProxyKey, KEY_READ) == ERROR_SUCCESS;
}

// The names and types of the key's values, as the registry stores them.
std::vector<std::pair<std::string, DWORD>> StoredValues() {
  // Empty when the key cannot be opened, so a missing key and a key with no values both give an
  // empty result.
  std::vector<std::pair<std::string, DWORD>> values;
  win::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kEngineProxyKey, KEY_READ) != ERROR_SUCCESS) return values;
  // Enumerates by index until RegEnumValueW fails; any failure, including the end of the values,
  // stops the loop.
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // Reset on every pass because RegEnumValueW overwrites length with the name's length; a stale
    // smaller length would make the next call fail and end the enumeration early.
    DWORD length = 256, type = 0;
    if (RegEnumValueW(key.Get(), i, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
    // On return, length counts the name's characters without the terminating null, so the wide
    // string is cut to exactly the name.
    values.emplace_back(win::Narrow(std::wstring(name, length)), type);
  }
  return values;
}

// The fatal assertions return from this helper only, not from the calling test; the key is created
// when missing.
void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  win::RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kEngineProxyKey, KEY_WRITE), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}
void SetDword(const wchar_t* name, DWORD value) { SetValue(name, REG_DWORD, &value, sizeof(value)); }
void SetString(const wchar_t* name, const std::wstring& text) {
  // The size is in bytes and includes the terminating null: L"anna" gives (4 + 1) * 2 = 10.
  SetValue(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

class ProxyRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey.c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey.c_str()); }
};

// Non-ASCII text in the user name and password must survive the write and the read.
TEST_F(ProxyRegistryTest, WrittenValuesReadBackUnderTheirNamesAndTypes) {
  const ProxyFields fields{"proxy.kelvora.hu", 8080, "könyvelő", "Jelszó!1"};
  WriteEngineProxySettings(fields);
  EXPECT_EQ(ProxyFieldsFrom(ReadEngineProxySettings(false)), fields);
  using ValueSet = std::set<std::pair<std::string, DWORD>>;
  const ValueSet expected{
      {"ProxyServer", REG_SZ}, {"Proxyport", REG_DWORD}, {"ProxyUsername", REG_SZ}, {"ProxyPassword", REG_SZ}};
  const auto stored = StoredValues();
  // Compared as sets, so the order in which the registry enumerates the values does not matter,
  // but any extra or missing value fails the test.
  EXPECT_EQ(ValueSet(stored.begin(), stored.end()), expected);
}

TEST_F(ProxyRegistryTest, EmptyFieldsAreWrittenToo) {
  // Default fields still give four stored values: empty strings and a port of 0.
  WriteEngineProxySettings(ProxyFields{});
  const EngineProxySettings stored = ReadEngineProxySettings(false);
  EXPECT_EQ(stored.server, std::optional<std::string>(""));
  EXPECT_EQ(stored.port, std::optional<int>(0));
  EXPECT_EQ(stored.userName, std::optional<std::string>(""));
  EXPECT_EQ(stored.password, std::optional<std::string>(""));
}

TEST_F(ProxyRegistryTest, APortStoredByHandAsProxyPortIsTheSameValue) {
  SetDword(L"ProxyPort", 3128);
  EXPECT_EQ(ReadEngineProxySettings(false).port, std::optional<int>(3128));
  WriteEngineProxySettings(ProxyFields{"p", 8080, "", ""});
  EXPECT_EQ(ReadEngineProxySettings(false).port, std::optional<int>(8080));
  // Registry value names ignore case, so they are counted with _stricmp; exactly one means the
  // write replaced the hand-stored "ProxyPort" rather than adding a second port value.
  int portValues = 0;
  for (const auto& [name, type] : StoredValues())
    if (_stricmp(name.c_str(), "proxyport") == 0) ++portValues;
  EXPECT_EQ(portValues, 1);
}

// Reading with false must leave a missing key missing; reading with true creates it but still
// finds no values.
TEST_F(ProxyRegistryTest, OnlyPresentValuesAreReadAndAMissingKeyIsCreatedOnlyWhenAsked) {
  EXPECT_FALSE(ReadEngineProxySettings(false).server.has_value());
  EXPECT_FALSE(KeyExists());
  const EngineProxySettings none = ReadEngineProxySettings(true);
  EXPECT_TRUE(KeyExists());
  EXPECT_FALSE(none.server || none.port || none.userName || none.password);

  SetString(L"ProxyUsername", L"anna");
  // Only the one value set by hand comes back; the other three stay empty optionals.
  const EngineProxySettings some = ReadEngineProxySettings(false);
  EXPECT_EQ(some.userName, std::optional<std::string>("anna"));
  EXPECT_FALSE(some.server || some.port || some.password);
}

// A string port and a DWORD server have the wrong types, so the read treats them as absent while
// the correctly typed password is still read.
TEST_F(ProxyRegistryTest, AValueOfAnotherTypeCountsAsAbsentInsteadOfFailing) {
  SetString(L"Proxyport", L"8080");
  const DWORD number = 7;
  SetValue(L"ProxyServer", REG_DWORD, &number, sizeof(number));
  SetString(L"ProxyPassword", L"titok");
  const EngineProxySettings stored = ReadEngineProxySettings(false);
  EXPECT_FALSE(stored.port.has_value());
  EXPECT_FALSE(stored.server.has_value());
  EXPECT_EQ(stored.password, std::optional<std::string>("titok"));
  // Confirming the dialog's values repairs them.
  WriteEngineProxySettings(ProxyFieldsFrom(stored));
  // ProxyFieldsFrom turned the absent port into 0, and the write stored it as a DWORD, so it now
  // reads back.
  EXPECT_EQ(ReadEngineProxySettings(false).port, std::optional<int>(0));
}

// ---- The dialog on screen.

class ProxyDialogTest : public ProxyRegistryTest, protected ShownForms {
 protected:
  // Stops waiting for forms before the registry tree is deleted.
  void TearDown() override {
    StopWaiting();
    ProxyRegistryTest::TearDown();
  }
};

TEST_F(ProxyDialogTest, ShowsTheStoredValuesAndOKStoresWhatWasTyped) {
  WriteEngineProxySettings(ProxyFields{"10.0.0.1", 3128, "anna", "régi"});
  std::string shownServer, shownPort, shownUser, shownPassword;
  // The action runs inside the dialog's modal loop: it records what the fields show, types new
  // values and presses OK, which ends ShowProxySettingsDialog.
  WhenShown<TProxySettingsForm>([&](TProxySettingsForm& dialog) {
    shownServer = dialog.Find<forms::Edit>("ProxyServer")->Text();
    shownPort = dialog.Find<forms::SpinEdit>("ProxyPort")->Text();
    shownUser = dialog.Find<forms::Edit>("ProxyUsername")->Text();
    shownPassword = dialog.Find<forms::Edit>("ProxyPassword")->Text();
    dialog.Find<forms::Edit>("ProxyServer")->SetText("proxy.iroda.local");
    dialog.Find<forms::SpinEdit>("ProxyPort")->SetValue(8080);
    dialog.Find<forms::Edit>("ProxyUsername")->SetText("");
    dialog.Find<forms::Edit>("ProxyPassword")->SetText("új jelszó");
    Press(dialog, "OKButton");
  });
  const std::optional<EngineProxySettings> applied = ShowProxySettingsDialog(nullptr);
  EXPECT_EQ(shownServer, "10.0.0.1");
  // The port box shows the stored number as text.
  EXPECT_EQ(shownPort, "3128");
  EXPECT_EQ(shownUser, "anna");
  EXPECT_EQ(shownPassword, "régi");
  ASSERT_TRUE(applied.has_value());
  const ProxyFields expected{"proxy.iroda.local", 8080, "", "új jelszó"};
  EXPECT_EQ(ProxyFieldsFrom(*applied), expected);
  // The returned settings and the registry must both hold the typed values, including the emptied
  // user name.
  EXPECT_EQ(ProxyFieldsFrom(ReadEngineProxySettings(false)), expected);
}

// Cancel gives no settings and stores no values, even though the server field was edited, yet
// opening the dialog has already created the key.
TEST_F(ProxyDialogTest, CancelWritesNothingButTheKeyIsCreated) {
  WhenShown<TProxySettingsForm>([&](TProxySettingsForm& dialog) {
    dialog.Find<forms::Edit>("ProxyServer")->SetText("proxy");
    Press(dialog, "CancelButton");
  });
  EXPECT_FALSE(ShowProxySettingsDialog(nullptr).has_value());
  EXPECT_TRUE(KeyExists());
  EXPECT_TRUE(StoredValues().empty());
}

TEST_F(ProxyDialogTest, WithNothingStoredShowsEmptyFieldsAndOKStoresEmptyValues) {
  std::string shownServer, shownPort;
  WhenShown<TProxySettingsForm>([&](TProxySettingsForm& dialog) {
    shownServer = dialog.Find<forms::Edit>("ProxyServer")->Text();
    shownPort = dialog.Find<forms::SpinEdit>("ProxyPort")->Text();
    Press(dialog, "OKButton");
  });
  ASSERT_TRUE(ShowProxySettingsDialog(nullptr).has_value());
  EXPECT_EQ(shownServer, "");
  EXPECT_EQ(shownPort, "0");
  // All four values are stored even though every field was left at its default.
  EXPECT_EQ(StoredValues().size(), 4u);
  EXPECT_EQ(ProxyFieldsFrom(ReadEngineProxySettings(false)), ProxyFields{});
}

TEST_F(ProxyDialogTest, LayoutAndCaptions) {
  // Built without being shown, so only the layout and captions are checked.
  TProxySettingsForm dialog;
  EXPECT_EQ(dialog.Caption(), "Proxy-kiszolgáló beállításai");
  EXPECT_EQ(dialog.ClientWidth(), 415);
  EXPECT_EQ(dialog.ClientHeight(), 167);
  EXPECT_EQ(dialog.Find<forms::GroupBox>("GroupBox1")->Text(), "Proxy-kiszolgáló beállításai");
  EXPECT_EQ(dialog.Find<forms::Label>("ServerLabel")->Text(), "Kiszolgáló");
  EXPECT_EQ(dialog.Find<forms::Label>("PortLabel")->Text(), "Port");
  EXPECT_EQ(dialog.Find<forms::Label>("UsernameLabel")->Text(), "Felhasználónév");
  EXPECT_EQ(dialog.Find<forms::Label>("PasswordLabel")->Text(), "Jelszó");
  EXPECT_EQ(dialog.Find<forms::Button>("OKButton")->Text(), "OK");
  EXPECT_EQ(dialog.Find<forms::Button>("CancelButton")->Text(), "Mégsem");
  EXPECT_TRUE(dialog.Find<forms::Button>("CancelButton")->Cancel());
  EXPECT_FALSE(dialog.Find<forms::Button>("OKButton")->TabStop());
  EXPECT_FALSE(dialog.Find<forms::Button>("CancelButton")->TabStop());
  // The password box masks its text with '*'.
  EXPECT_EQ(SendMessageW(dialog.Find<forms::Edit>("ProxyPassword")->Handle(), EM_GETPASSWORDCHAR, 0, 0), L'*');
}

TEST_F(ProxyDialogTest, ThePortTakesDigitsOnlyFromTheKeyboard) {
  // "12x" typed into the port box and OK clicked, as a user does: the letter
  // never goes in, and the port stored is the number shown.
  std::string shownPort;
  WhenShown<TProxySettingsForm>([&](TProxySettingsForm& dialog) {
    auto* port = dialog.Find<forms::SpinEdit>("ProxyPort");
    SetForegroundWindow(dialog.Handle());
    RECT box{};
    GetWindowRect(port->Handle(), &box);
    // Clicks 6 pixels inside the box's left edge, on the text part of the box.
    testkit::ClickOnScreen({box.left + 6, (box.top + box.bottom) / 2});
    // Polls a condition while pumping messages, so the clicks and keys sent as real input reach
    // the dialog.
    const auto pump = [](const std::function<bool()>& done) {
      return testkit::WaitUntil([&] {
        forms::Application::Instance().ProcessMessages();
        return done();
      });
    };
    if (!pump([&] { return GetFocus() == port->Handle(); })) return;
    // Selects the whole text, so the typed keys replace the "0" already shown instead of being
    // added to it.
    SendMessageW(port->Handle(), EM_SETSEL, 0, -1);
    for (WORD key : {WORD('1'), WORD('2'), WORD('X')}) testkit::PressKey(key);
    // The click that follows comes after the keys in the input queue.
    RECT ok{};
    GetWindowRect(dialog.Find<forms::Button>("OKButton")->Handle(), &ok);
    testkit::ClickOnScreen({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
    // The text is read on every pass until OK sets a modal result, so shownPort holds the last
    // text seen before the dialog closes.
    pump([&] {
      shownPort = port->Text();
      return dialog.GetModalResult() != forms::mrNone;
    });
  });
  const std::optional<EngineProxySettings> applied = ShowProxySettingsDialog(nullptr);
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(shownPort, "12");
  EXPECT_EQ(ReadEngineProxySettings(false).port, std::optional<int>(12));
}

TEST_F(ProxyDialogTest, APortTypedPastItsRangeIsHeldAtItsEndAndSaidSo) {
  // "99999999999" typed as a user does: a box says the port stopped at the
  // largest number it holds, and OK stores that number, not 0.
  std::string said, shownPort;
  WhenShown<TProxySettingsForm>([&](TProxySettingsForm& dialog) {
    // Set up inside the dialog's action, so it watches for the box that typing past the range
    // raises while the dialog is still open.
    WhenShown<TMessageForm>([&](TMessageForm& message) {
      said = message.Find<forms::Label>("Message")->Text();
      Press(message, "OK");
    });
    auto* port = dialog.Find<forms::SpinEdit>("ProxyPort");
    SetForegroundWindow(dialog.Handle());
    port->SetFocus();
    SendMessageW(port->Handle(), EM_SETSEL, 0, -1);
    // Eleven nines go past 2147483647, the largest int.
    for (char digit : std::string("99999999999")) testkit::PressKey(static_cast<WORD>(digit));
    // said is filled only after the box has shown and been answered, so OK is not pressed while
    // the box is open.
    testkit::WaitUntil([&] {
      forms::Application::Instance().ProcessMessages();
      return !said.empty();
    });
    shownPort = port->Text();
    Press(dialog, "OKButton");
  });
  ASSERT_TRUE(ShowProxySettingsDialog(nullptr).has_value());
  EXPECT_NE(said.find("2147483647"), std::string::npos) << said;
  // Only the first ten characters, the length of 2147483647, are compared.
  EXPECT_EQ(shownPort.substr(0, 10), "2147483647");
  EXPECT_EQ(ReadEngineProxySettings(false).port, std::optional<int>(2147483647));
}

TEST_F(ProxyDialogTest, AFailedWriteIsReportedAndTheDialogStaysOpen) {
  // A key name longer than the registry allows cannot be created.
  const std::string badKey = "Software\\Kelvora\\" + std::string(300, 'x');
  bool errorShown = false, stillOpen = false;
  WhenShown<TProxySettingsForm>([&](TProxySettingsForm& dialog) {
    // Set up before OK is pressed, because pressing OK makes the failing write show the error box.
    WhenShown<TMessageForm>([&](TMessageForm& message) {
      errorShown = message.Find<forms::Label>("Message")->Text().find("nem menthet") != std::string::npos;
      Press(message, "OK");
      forms::Application::Instance().ProcessMessages();
      // The dialog must still be open after the error is answered; Cancel then closes it, so no
      // settings are returned.
      stillOpen = dialog.Visible();
      Press(dialog, "CancelButton");
    });
    Press(dialog, "OKButton");
  });
  EXPECT_FALSE(ShowProxySettingsDialog(nullptr, badKey).has_value());
  EXPECT_TRUE(errorShown);
  EXPECT_TRUE(stillOpen);
}

}  // namespace
}  // namespace kv::installer
