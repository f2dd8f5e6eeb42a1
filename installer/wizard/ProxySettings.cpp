/*
 * Keeps four proxy values under a key of HKEY_CURRENT_USER and provides a dialog that edits them.
 * ReadEngineProxySettings returns each value only when present, and ProxyFieldsFrom turns absent
 * ones into empty text and 0. The dialog's FormCreate loads them into its controls through
 * SetFields. OK passes Fields to WriteEngineProxySettings, and a failure keeps the dialog open
 * with an error message. After OK, ShowProxySettingsDialog rereads the registry, so its result is
 * what is actually stored.
 */
#include "ProxySettings.h"

#include <windows.h>

#include <stdexcept>

#include "MessDlgs.h"
#include "SpinEdit.h"
#include "StdControls.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

// Used only in error messages, to show the key's full path.
constexpr const char* kKeyRootName = "HKEY_CURRENT_USER\\";


// Two queries: the first returns only the type and byte size and rejects non-string values. The
// second reads into a buffer one character longer than the size, since stored strings need not end
// in a null. A value that grew between the calls makes the second query fail and gives nullopt.
// REG_EXPAND_SZ is returned as stored, not expanded.
std::optional<std::string> ReadStringValue(const win::RegKey& key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // The size may or may not count a terminator; trimming at the first null handles both. "abc"
  // stored in 8 bytes gives a 5-character buffer cut to 3.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return win::Narrow(value);
}

// The message joins a fixed text, the failed action's word, the full key or value path and the
// system error code.
std::runtime_error WriteError(const std::string& keyPath, const std::string& what, LONG code) {
  return std::runtime_error("A proxy-be\xC3\xA1ll\xC3\xADt\xC3\xA1sok nem menthet\xC5\x91k: " + what + " " +
                            kKeyRootName + keyPath + " (hiba " + std::to_string(code) + ")");
}

void WriteString(const win::RegKey& key, const std::string& keyPath, const char* name, const std::string& text) {
  const LONG rc = win::WriteStringValue(key, name, text);
  if (rc != ERROR_SUCCESS) throw WriteError(keyPath + "\\" + name, "\xC3\xADr\xC3\xA1s", rc);
}

}  // namespace

// Absent values become empty text and port 0.
ProxyFields ProxyFieldsFrom(const EngineProxySettings& stored) {
  ProxyFields fields;
  fields.server = stored.server.value_or("");
  fields.port = stored.port.value_or(0);
  fields.userName = stored.userName.value_or("");
  fields.password = stored.password.value_or("");
  return fields;
}

EngineProxySettings ReadEngineProxySettings(bool createKey, const std::string& keyPath) {
  EngineProxySettings stored;
  win::RegKey key;
  const LONG rc = createKey ? key.Create(HKEY_CURRENT_USER, keyPath, KEY_READ | KEY_WRITE)
                            : key.Open(HKEY_CURRENT_USER, keyPath, KEY_READ);
  // A key that won't open leaves every value absent.
  if (rc != ERROR_SUCCESS) return stored;
  stored.server = ReadStringValue(key, L"ProxyServer");
  if (const auto port = win::ReadDwordValue(key, L"ProxyPort")) stored.port = static_cast<int>(*port);
  stored.userName = ReadStringValue(key, L"ProxyUsername");
  stored.password = ReadStringValue(key, L"ProxyPassword");
  return stored;
}

// The values are written one at a time, so a failure midway leaves the earlier ones changed.
void WriteEngineProxySettings(const ProxyFields& fields, const std::string& keyPath) {
  win::RegKey key;
  if (const LONG rc = key.Create(HKEY_CURRENT_USER, keyPath, KEY_READ | KEY_WRITE); rc != ERROR_SUCCESS)
    throw WriteError(keyPath, "megnyit\xC3\xA1s", rc);
  WriteString(key, keyPath, "ProxyServer", fields.server);
  const DWORD port = static_cast<DWORD>(fields.port);
  if (const LONG rc = RegSetValueExW(key.Get(), L"Proxyport", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                                     sizeof(port));
      rc != ERROR_SUCCESS)
    throw WriteError(keyPath + "\\Proxyport", "\xC3\xADr\xC3\xA1s", rc);
  WriteString(key, keyPath, "ProxyUsername", fields.userName);
  WriteString(key, keyPath, "ProxyPassword", fields.password);
}

// ---- The dialog.

TProxySettingsForm::TProxySettingsForm(forms::Form* owner, std::string keyPath)
    : forms::Form(owner, "ProxySettingsForm", forms::BorderStyle::Dialog), keyPath_(std::move(keyPath)) {
  // The same caption also heads the group box.
  const char* caption = "Proxy-kiszolg\xC3\xA1l\xC3\xB3 be\xC3\xA1ll\xC3\xADt\xC3\xA1sai";
  SetCaption(caption);
  // The design's pixels are for the font at 96 DPI; a larger font (120,
  // 144 DPI) grows the dialog and every control with it.
  const layout::DesignScale scale = FontDesignScale();
  SetClientSize(scale.X(415), scale.Y(167));
  // Centring comes after the size is set, so it centres the final size.
  CenterOnScreen();

  auto& group = Add<forms::GroupBox>("GroupBox1", caption);
  group.SetBounds(scale.Of(8, 6, 399, 120));
  struct Row {
    const char* labelName;
    const char* label;
    int top;
  };
  // Each label stands 3 pixels below its edit's top, so a 16-pixel label lines up with a 21-pixel
  // edit.
  const Row rows[] = {{"ServerLabel", "Kiszolg\xC3\xA1l\xC3\xB3", 22},
                      {"PortLabel", "Port", 46},
                      {"UsernameLabel", "Felhaszn\xC3\xA1l\xC3\xB3n\xC3\xA9v", 70},
                      {"PasswordLabel", "Jelsz\xC3\xB3", 94}};
  for (const Row& row : rows) {
    auto& label = group.Add<forms::Label>(row.labelName, row.label);
    label.SetBounds(scale.Of(12, row.top + 3, 110, 16));
    // Text longer than the label's 110-pixel design width is cut with an ellipsis.
    label.SetEndEllipsis(true);
  }
  proxyServer_ = &group.Add<forms::Edit>("ProxyServer");
  proxyServer_->SetBounds(scale.Of(128, rows[0].top, 259, 21));
  proxyPort_ = &group.Add<forms::SpinEdit>("ProxyPort");
  proxyPort_->SetBounds(scale.Of(128, rows[1].top, 90, 21));
  // The port is stored as a 32-bit number: a longer one typed is held at
  // its end, and the user is told, instead of reading as 0 without a word.
  proxyPort_->OnOutOfRange = [](int heldAt) {
    LangMessageDlg("A be\xC3\xADrt sz\xC3\xA1m t\xC3\xBAl nagy vagy t\xC3\xBAl kicsi a Port mez\xC5\x91h\xC3\xB6z; "
                   "a mez\xC5\x91 \xC3\xA9rt\xC3\xA9ke " + std::to_string(heldAt) + " lett.",
                   mtWarning, {mbOK}, 0, 11);
  };
  proxyUsername_ = &group.Add<forms::Edit>("ProxyUsername");
  proxyUsername_->SetBounds(scale.Of(128, rows[2].top, 259, 21));
  proxyPassword_ = &group.Add<forms::Edit>("ProxyPassword");
  proxyPassword_->SetBounds(scale.Of(128, rows[3].top, 259, 21));
  proxyPassword_->SetPasswordChar(L'*');

  auto& ok = Add<forms::Button>("OKButton", "OK");
  ok.SetBounds(scale.Of(248, 134, 75, 25));
  // Clicking closes the dialog with mrOk unless OKButtonClick resets the modal result.
  ok.SetModalResult(forms::mrOk);
  ok.SetTabStop(false);
  ok.OnClick = [this] { OKButtonClick(); };
  auto& cancel = Add<forms::Button>("CancelButton", "M\xC3\xA9gsem");
  cancel.SetBounds(scale.Of(332, 134, 75, 25));
  cancel.SetModalResult(forms::mrCancel);
  cancel.SetCancel(true);
  cancel.SetTabStop(false);

  // FormCreate reads with createKey true, so opening the dialog creates a missing key.
  OnCreate = [this] { FormCreate(); };
}

ProxyFields TProxySettingsForm::Fields() const {
  return ProxyFields{proxyServer_->Text(), proxyPort_->Value(), proxyUsername_->Text(), proxyPassword_->Text()};
}

void TProxySettingsForm::SetFields(const ProxyFields& fields) {
  proxyServer_->SetText(fields.server);
  proxyPort_->SetValue(fields.port);
  proxyUsername_->SetText(fields.userName);
  proxyPassword_->SetText(fields.password);
}

void TProxySettingsForm::FormCreate() { SetFields(ProxyFieldsFrom(ReadEngineProxySettings(true, keyPath_))); }

void TProxySettingsForm::OKButtonClick() {
  // Closing as if the values were kept when they were not would leave the
  // user thinking the proxy is set: say so and stay open.
  try {
    WriteEngineProxySettings(Fields(), keyPath_);
  } catch (const std::runtime_error& error) {
    // mrNone undoes the OK button's close.
    SetModalResult(forms::mrNone);
    LangMessageDlg(error.what(), mtError, {mbOK}, 0, 11);
  }
}

// Rereading instead of returning Fields gives the values as the registry holds them; a value that
// can't be read stays absent.
std::optional<EngineProxySettings> ShowProxySettingsDialog(forms::Form* owner, const std::string& keyPath) {
  TProxySettingsForm dialog(owner, keyPath);
  if (dialog.ShowModal() != forms::mrOk) return std::nullopt;
  return ReadEngineProxySettings(true, keyPath);
}

}  // namespace kv::installer
