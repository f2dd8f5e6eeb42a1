// The bootstrapper's own proxy settings file "<program>.proxysettings": read
// once at start-up into the request settings, written after a retry with the
// proxy screen succeeded. Also the text of the message that reports a failed
// installer-list request.
#pragma once

#include <string>
#include <string_view>

#include "BootstrapUi.h"
#include "httpCommonSettings.h"

namespace kv::bootstrap {

// Both the key of the password protection and, followed by "=", the prefix of
// the protected clear text.
inline constexpr std::string_view constProxySettingsEncryptionKey = "BiklopvgPtfswtmZhuydtnWgfbpoy";

// The program's full path with its extension replaced by ".proxysettings".
std::string getProxySettingsFn(std::string_view programPath);

// The protected form of a clear password as the file stores it, and back
// (empty when the decoded text holds no "=").
std::string protectProxyPassword(std::string_view password);
std::string unprotectProxyPassword(std::string_view protectedText);

// The whole file as bytes: UTF-8 with byte-order mark, eight CR LF lines.
std::string proxySettingsFileText(const kvlib::THttpCommonSettings& settings);

// Reads the file's text into `settings`, leniently: raw CR and LF inside a
// string are part of it, a text that does not parse counts as an empty object
// and missing members leave the defaults (the port: unchanged). Throws
// std::runtime_error for a JSON value that is not an object.
void readProxySettingsText(std::string_view text, kvlib::THttpCommonSettings& settings);

// The file into `settings`; a missing file changes nothing. Errors are logged
// (memo too) and keep what was set before them.
void loadProxySettingsFile(std::string_view fn, kvlib::THttpCommonSettings& settings, IBootstrapUi& ui);
// `settings` into the file, replacing it; errors are logged (memo too).
// Returns whether the file was written.
bool saveProxySettingsFile(std::string_view fn, const kvlib::THttpCommonSettings& settings, IBootstrapUi& ui);

// The message of a failed installer-list request.
std::string internetErrorMessageText(std::string_view host, int seconds, std::string_view error);

}  // namespace kv::bootstrap
