// The proxy of the engine's web-update transfers: the four values under
// HKCU\Software\Kelvora\Installer, read when the wizard starts and edited by
// the proxy settings dialog of the Install Type page.
#pragma once

#include <optional>
#include <string>

#include "Form.h"
#include "RunSetup.h"

namespace kv::forms {
class Edit;
class SpinEdit;
class Button;
}  // namespace kv::forms

namespace kv::installer {

inline constexpr const char* kEngineProxyKey = "Software\\Kelvora\\Installer";

// What the dialog shows and stores: absent values read as empty and 0.
struct ProxyFields {
  std::string server;
  int port = 0;
  std::string userName;
  std::string password;

  bool operator==(const ProxyFields&) const = default;
};
ProxyFields ProxyFieldsFrom(const EngineProxySettings& stored);

// The values present under the key (HKEY_CURRENT_USER). The port is looked
// for as "ProxyPort" (value names ignore case, so "Proxyport" is the same
// value). A value of another registry type counts as absent. With
// `createKey` the key is created when missing, as the dialog does; without
// it a missing key gives no values. Nothing is read when the key won't open.
EngineProxySettings ReadEngineProxySettings(bool createKey, const std::string& keyPath = kEngineProxyKey);

// Writes all four values ("ProxyServer", "Proxyport" as a double word,
// "ProxyUsername", "ProxyPassword" in plain text), empty ones included,
// creating the key when missing. Throws std::runtime_error naming the key or
// value and the system error when that fails.
void WriteEngineProxySettings(const ProxyFields& fields, const std::string& keyPath = kEngineProxyKey);

// The dialog "Proxy-kiszolgáló beállításai".
class TProxySettingsForm : public forms::Form {
 public:
  explicit TProxySettingsForm(forms::Form* owner = nullptr, std::string keyPath = kEngineProxyKey);

  void FormCreate();
  void OKButtonClick();

  ProxyFields Fields() const;
  void SetFields(const ProxyFields& fields);

 private:
  std::string keyPath_;
  forms::Edit* proxyServer_ = nullptr;
  forms::SpinEdit* proxyPort_ = nullptr;
  forms::Edit* proxyUsername_ = nullptr;
  forms::Edit* proxyPassword_ = nullptr;
};

// The Install Type page's proxy button: shows the dialog modally; after OK
// returns the values now stored, for the wizard to apply to its HTTP clients
// (each only when present); after Cancel nothing.
std::optional<EngineProxySettings> ShowProxySettingsDialog(forms::Form* owner,
                                                           const std::string& keyPath = kEngineProxyKey);

}  // namespace kv::installer
