/*
 * Network-free text helpers of the HTTP class. They build query strings and form bodies, convert
 * between encodings, decode response bodies by their charset, map error texts to Hungarian
 * messages, and lay out the request-log entries.
 */
#include "httpfuncs2Texts.h"

#include "NetworkErrors.h"
#include "TextEncoding.h"

#ifdef _WIN32
#include <windows.h>

#include "Win32Text.h"
#endif

namespace kv::kvlib {
namespace {

bool formUnsafe(unsigned char c) {
  // Besides the characters a form body must escape, "+" is escaped too: left
  // as it is, the server would read it as a blank.
  static constexpr std::string_view kUnsafe = "%\"`!#$&'(),/:;<=>?@[\\]^{|}~+";
  // For example, '+' (0x2B) and any byte of 0x80 or above are escaped, while letters, digits, '-',
  // '.', '_' and '*' pass unchanged.
  return c < 0x20 || c >= 0x7F || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string formEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Blanks are handled before the unsafe test, so " " becomes "+" while a literal "+" becomes
    // "%2B" and the two stay distinct.
    if (c == ' ') {
      out += '+';
    } else if (formUnsafe(c)) {
      out += '%';
      // The high nibble comes first, then the low one: byte 0xC3 becomes "%C3".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  // Each byte becomes the UTF-16 unit of the same value, which is exactly the Latin-1 mapping onto
  // U+0000 to U+00FF.
  for (char c : bytes) wide.push_back(static_cast<unsigned char>(c));
  return text::Utf16ToUtf8(wide);
}

// The charset parameter of a content type, lower-case, without quotes.
std::string charsetOf(std::string_view contentType) {
  const std::string lower = text::AsciiLower(contentType);
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  // 8 is the length of "charset=". For example, "text/html; Charset=\"UTF-8\"; q" becomes
  // "\"utf-8\"" after the cut at ';', and then "utf-8" once the quotes are stripped.
  std::string value = lower.substr(at + 8);
  value = value.substr(0, value.find(';'));
  value = trimControls(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string translateErrorMessageIfCan(std::string_view networkErrorStr) {
  std::string result(networkErrorStr);
  // Every line is checked, and a later line overrides an earlier result. A status line naming a
  // 500 or 404 returns at once.
  for (const std::string& line : textToLines(trimControls(networkErrorStr))) {
    if (auto text = net::SocketErrorLineUserText(line)) result = *text;
    const std::string u = uppercaseTrim(line);
    // A line counts as a status line when it starts with "HTTP/" and holds a blank. "INTERNAL
    // SERVER ERROR" is tested before "404", and "404" may appear anywhere in the line.
    if (u.rfind("HTTP/", 0) == 0 && u.find(' ') != std::string::npos) {
      if (u.find("INTERNAL SERVER ERROR") != std::string::npos) {
        return "Szerver nem elérhető, próbálja később! (internal server error 500)";
      }
      if (u.find("404") != std::string::npos) {
        return "A szerver nem elérhető! Kérjük próbálja később. Eredeti hibaüzenet:" + std::string(networkErrorStr);
      }
      // Any other status line restores the untranslated text, dropping a socket translation from
      // an earlier line.
      result = std::string(networkErrorStr);
    }
  }
  return result;
}

std::string GetParametersAsUrlString(const TStrings& urlParams) {
  if (urlParams.empty()) return {};
  std::string out = "?";
  for (size_t i = 0; i < urlParams.size(); ++i) {
    if (i > 0) out += '&';
    out += urlParams[i];
  }
  return out;
}

std::string fixUpUrlForRest(std::string_view url) {
  std::string out = trimControls(url);
  // The scheme test looks for "://" anywhere, and only one trailing "/" is removed.
  if (out.find("://") == std::string::npos) out = "http://" + out;
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string effectiveRequestUrl(std::string_view aURL, const TStrings& urlParams) {
  if (urlParams.empty()) return std::string(aURL);
  std::string params = GetParametersAsUrlString(urlParams);
  // A URL that already has a query gets the parameters as more of it.
  if (aURL.find('?') != std::string_view::npos) params[0] = '&';
  return fixUpUrlForRest(std::string(aURL) + params);
}

std::string formEncodeLines(const TStrings& lines, THttpTextEncoding encoding) {
  std::string out;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    // Lines without "=" are dropped, and the split is at the first "=". For example, "a b=c=d"
    // gives "a+b=c%3Dd".
    if (eq == std::string::npos) continue;
    out += formEncode(encodeText(std::string_view(line).substr(0, eq), encoding));
    out += '=';
    out += formEncode(encodeText(std::string_view(line).substr(eq + 1), encoding));
    out += '&';
  }
  // This removes the trailing "&", so no pairs give an empty body.
  if (!out.empty()) out.pop_back();
  return out;
}

std::string encodeText(std::string_view utf8, THttpTextEncoding encoding) {
  return encoding == THttpTextEncoding::Ansi ? utf8ToSystemAnsi(utf8) : std::string(utf8);
}

std::string decodeText(std::string_view bytes, THttpTextEncoding encoding) {
  if (encoding == THttpTextEncoding::Ansi) return systemAnsiToUtf8(bytes);
  // The UTF-8 input goes through UTF-16 and back, so the result is whatever the converters produce
  // even for bytes that are not valid UTF-8.
  return text::Utf16ToUtf8(text::Utf8ToUtf16(bytes));
}

std::string decodeHttpBody(std::string_view body, std::string_view contentType) {
  const std::string charset = charsetOf(contentType);
  // The lower-cased charset must match these names exactly; any other name takes the UTF-8 path.
  if (charset == "windows-1250" || charset == "cp1250") return text::Cp1250ToUtf8(body);
  if (charset == "iso-8859-1" || charset == "latin1") return latin1ToUtf8(body);
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // The byte-order mark is skipped only on the UTF-8 path, not for the windows-1250 or Latin-1
  // bodies.
  if (body.substr(0, kBom.size()) == kBom) body.remove_prefix(kBom.size());
  return decodeText(body, THttpTextEncoding::Utf8);
}

std::string postDataSizeNote(std::int64_t size) {
  return "[postDataOnlyStream küldés történik, ahol a stream tartalmát nem naplózzuk. A stream mérete: " +
         std::to_string(size) + "]";
}

std::string requestLogRequestEntry(std::string_view ts, std::string_view url) {
  return std::string(ts) + "\tRequest:   (url before event handler: " + std::string(url) + ")\r\n";
}

std::string requestLogResponseEntry(std::string_view ts, std::int64_t elapsedMs, std::string_view responseStr,
                                    std::string_view curlStr) {
  return "\r\n" + std::string(curlStr) + "\r\n\r\n" + std::string(ts) + "  (" + std::to_string(elapsedMs) +
         " ms)\tResponse:\r\n\r\n" + std::string(responseStr) + "\r\n\r\n";
}

std::string requestLogErrorEntry(std::string_view ts, std::string_view str) {
  return std::string(ts) + "\tError:\r\n" + std::string(str) + "\r\n\r\n";
}

}  // namespace kv::kvlib
