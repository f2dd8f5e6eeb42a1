/*
 * Reads and writes the proxy settings file as a small JSON object in UTF-8 with a byte-order mark
 * and CR LF line ends, with the password stored in a protected form. Loading goes through
 * readWholeFile, then joinLines, then readProxySettingsText, which escapes raw control characters
 * inside strings before parsing. Saving writes proxySettingsFileText in one go. Load and save both
 * catch every std::exception and pass it to the UI's error log instead of throwing. The file also
 * builds the message shown for a failed request to the server.
 */
#include "ProxySettingsFile.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "JsonDocument.h"
#include "SystemErrors.h"
#include "TextEncoding.h"
#include "httpfuncs2Texts.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "nsecure.h"

namespace kv::bootstrap {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string jsonString(std::string_view s) {
  // The text is dumped without indentation, and invalid UTF-8 is replaced instead of throwing, so
  // any stored text yields a quoted JSON string literal.
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The file may hold line breaks raw inside a string (a protected password
// longer than 76 characters written by hand or by another tool); the parser
// wants them escaped.
std::string escapeRawControlsInStrings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  JsonStringScan strings;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (strings.InPlainString() && u < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out.push_back(hex[u >> 4]);
      out.push_back(hex[u & 15]);
      continue;
    }
    strings.Step(c);
    out.push_back(c);
  }
  return out;
}

std::string memberText(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  // Booleans are read as the words true and false, so the ticks may be stored either as JSON
  // booleans or as the quoted strings this code writes. Numbers, null and other kinds give an
  // empty text.
  if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
  return {};
}

std::string readWholeFile(std::string_view fn) {
  // The file is read in binary, so the bytes and line ends reach joinLines unchanged.
  std::ifstream in(kvlib::fsPath(fn), std::ios::binary);
  if (!in) throw std::runtime_error("a fájl nem nyitható meg olvasásra (" + sys::ErrorWords(sys::LastError()) + ")");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-8 lines (byte-order mark skipped), each followed by CR LF.
std::string joinLines(std::string_view raw) {
  if (raw.substr(0, kBom.size()) == kBom) raw.remove_prefix(kBom.size());
  return kvlib::linesToText(kvlib::textToLines(raw));
}

}  // namespace

std::string getProxySettingsFn(std::string_view programPath) {
  std::string path(programPath);
  // The last dot counts only after the last separator, so a dot in a folder name is left alone.
  // C:\a.b\setup gives C:\a.b\setup.proxysettings, and C:\x\setup.exe gives
  // C:\x\setup.proxysettings.
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".proxysettings";
}

// The password's UTF-8 bytes are protected, so that any character survives.
// Files written before held it in the system code page: a decoded text that
// is not valid UTF-8 is read that way.
std::string protectProxyPassword(std::string_view password) {
  // The key and "=" are prefixed to the clear text; unprotectProxyPassword keeps only what follows
  // the separator.
  const std::string clear = std::string(constProxySettingsEncryptionKey) + "=" + std::string(password);
  return kvlib::nGetPasswordHardEncoded(constProxySettingsEncryptionKey, clear);
}

std::string unprotectProxyPassword(std::string_view protectedText) {
  const std::string decoded =
      kvlib::nGetPassWordHardDecoded(constProxySettingsEncryptionKey, kvlib::utf8ToSystemAnsi(protectedText));
  std::string rest;
  kvlib::separateStr(decoded, "=", rest);
  return kvlib::utf8OrSystemAnsiToUtf8(rest);
}

std::string proxySettingsFileText(const kvlib::THttpCommonSettings& s) {
  std::string t(kBom);
  t += "{\r\n";
  // Both ticks are written as quoted strings, which memberText reads back the same way as JSON
  // booleans.
  t += "\"proxyServerEnable\": " + jsonString(s.proxyServerEnable ? "true" : "false") + ", \r\n";
  t += "\"basicAuthentication\": " + jsonString(s.basicAuthentication ? "true" : "false") + ", \r\n";
  t += "\"proxyServerAddress\": " + jsonString(s.proxyServerAddress) + ", \r\n";
  // The port is the only bare number; every other value goes through jsonString.
  t += "\"proxyPort\": " + std::to_string(s.proxyPort) + ", \r\n";
  t += "\"proxyUserName\": " + jsonString(s.proxyUserName) + ", \r\n";
  t += "\"proxyPassword\": " + jsonString(protectProxyPassword(s.proxyPassword)) + "\r\n";
  t += "}\r\n";
  return t;
}

void readProxySettingsText(std::string_view text, kvlib::THttpCommonSettings& s) {
  // A file that cannot be read as JSON (or nests deeper than any settings
  // file) leaves every value at its default.
  nlohmann::json doc = nlohmann::json::object();
  try {
    doc = parseJsonDocument(escapeRawControlsInStrings(text));
  } catch (const nlohmann::json::exception&) {
  } catch (const JsonTooDeepError&) {
  }
  // This is reached when the text parses as a JSON value other than an object, such as an array or
  // a number.
  if (!doc.is_object()) throw std::runtime_error("a JSON szöveg nem objektum");
  // The comparison runs after trimming and upper-casing, so " true ", "True" and a JSON true all
  // enable the setting.
  s.proxyServerEnable = kvlib::uppercaseTrim(memberText(doc, "proxyServerEnable")) == "TRUE";
  s.basicAuthentication = kvlib::uppercaseTrim(memberText(doc, "basicAuthentication")) == "TRUE";
  s.proxyServerAddress = memberText(doc, "proxyServerAddress");
  auto port = doc.find("proxyPort");
  // A port that is missing, not an integer or outside the int32 range leaves the earlier value.
  // 70000 is taken, while 5000000000 is skipped.
  if (port != doc.end() && port->is_number_integer()) {
    const auto v = port->get<std::int64_t>();
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
      s.proxyPort = static_cast<std::int32_t>(v);
  }
  s.proxyUserName = memberText(doc, "proxyUserName");
  // A missing password gives an empty protected text, which is decoded like any other.
  s.proxyPassword = unprotectProxyPassword(memberText(doc, "proxyPassword"));
}

void loadProxySettingsFile(std::string_view fn, kvlib::THttpCommonSettings& settings, IBootstrapUi& ui) {
  if (!kvlib::FileExists(fn)) return;
  try {
    // An exception thrown part-way leaves the members already assigned by readProxySettingsText in
    // place.
    readProxySettingsText(joinLines(readWholeFile(fn)), settings);
  } catch (const std::exception& e) {
    ui.logError("loadProxySettings > " + std::string(fn) + " > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()), true);
  }
}

bool saveProxySettingsFile(std::string_view fn, const kvlib::THttpCommonSettings& settings, IBootstrapUi& ui) {
  try {
    const std::string text = proxySettingsFileText(settings);
    // trunc replaces the old content, and binary keeps the CR LF pairs as written.
    std::ofstream out(kvlib::fsPath(fn), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("a fájl nem nyitható meg írásra (" + sys::ErrorWords(sys::LastError()) + ")");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // The error code is taken right after the flush, before close can change the last error, and
    // is used if the stream has failed.
    const unsigned long code = out ? 0 : sys::LastError();
    out.close();
    if (!out) throw std::runtime_error("a fájl írása nem sikerült (" + sys::ErrorWords(code ? code : sys::LastError()) + ")");
    return true;
  } catch (const std::exception& e) {
    ui.logError("saveProxySettings > " + std::string(fn) + " > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()), true);
    return false;
  }
}

std::string internetErrorMessageText(std::string_view host, int seconds, std::string_view error) {
  std::string t =
      "Kommunikációs hiba a Kelvora szerverrel.\r\n"
      "Ellenőrizze az alábbiakat:\r\n"
      "   - az internetkapcsolatát\r\n"
      "   - a tűzfal beállításait (a 80-as portot kell engedélyezni a " +
      std::string(host) +
      " szerver irányába)\r\n"
      "   - a proxy beállításait";
  // Only a request that took 5 seconds or more adds the timeout hint.
  if (seconds > 4)
    t += "\r\n\r\nA kommunikáció időtartama: " + std::to_string(seconds) +
         " másodperc volt, ami időtúllépési problémára utalhat.";
  const std::string err = kvlib::trimControls(error);
  if (!err.empty()) {
    // Characters, not bytes: a cut must not split an accented letter.
    const std::u16string wide = text::Utf8ToUtf16(err);
    // The length is counted in UTF-16 units. An error of 600 units keeps its first 500, converted
    // back to UTF-8.
    if (wide.size() <= 500)
      t += "\r\n\r\nA kommunikáció során kapott hibaüzenet: \r\n" + err;
    else
      t += "\r\n\r\nA kommunikáció során kapott hibaüzenet első 500 karaktere: \r\n" +
           text::Utf16ToUtf8(wide.substr(0, 500));
  }
  return t;
}

}  // namespace kv::bootstrap
