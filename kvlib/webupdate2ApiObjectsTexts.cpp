/*
 * Builds the texts the web-update request objects report and send, without touching the network.
 * It makes the base address from a host and the test flag, appends CR LF-separated problem lines,
 * and words the status-code and proxy messages. It also folds the outcome into a one-line status
 * summary and cuts a message id from a GUID.
 */
#include "webupdate2ApiObjectsTexts.h"

#include "TextEncoding.h"

namespace kv::kvlib {
namespace {

// Serves both as the limit and as the cut length. A longer body is shortened, and a body of
// exactly 500 characters is shown whole.
constexpr size_t kMaxShownBody = 500;

std::string crLfAsBlanks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly followed by LF becomes two blanks. A lone CR or LF is copied as it is, so
    // "a\r\nb" gives "a  b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "  ";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string webUpdate2BaseUrl(std::string_view host, bool tesztSzerver) {
  return "http://" + std::string(host) + "/projectSetup/" + (tesztSzerver ? "api_test" : "api") + "/";
}

void appendErrorLine(std::string& errorMessage, std::string_view line) {
  errorMessage += "\r\n";
  errorMessage += line;
}

std::string installersStatusErrorText(int statusCode, std::string_view res) {
  std::string out = "getInstallers.onAfterHttpGet >> A szerver hibajelzést küldött. A HTTP hiba kódja: " +
                    std::to_string(statusCode);
  const std::string body = trimControls(res);
  if (body.empty()) return out;
  out += "\r\n\r\n";
  // Characters are counted as the wide API counts them.
  if (text::Utf8ToUtf16(body).size() <= kMaxShownBody) {
    out += "A szervertől érkezett adatok: \r\n" + body;
  } else {
    out += "A szervertől érkezett adatok első 500 karaktere:\r\n" +
           copyByFirstPosLastPos(body, 1, static_cast<int>(kMaxShownBody));
  }
  return out;
}

std::string proxyRefusedText(std::string_view where) {
  return std::string(where) +
         " >> A proxy kiszolgáló elutasította a kérést (HTTP 407: a proxy azonosítást kér), ezért az nem jutott el a "
         "szerverhez. Ellenőrizze a proxy felhasználónevét és jelszavát.";
}

std::string apiStatusText(std::string_view ts, bool success, std::string_view additionalTextWhenSuccess,
                          std::string_view errorMessage, std::string_view lastError, const TStrings& resultLines) {
  std::string out = "   " + std::string(ts);
  if (success) return out + "  - Sikeres -  " + std::string(additionalTextWhenSuccess);
  // The request's own lines and the communication error are joined before trimming. The response
  // lines are a fallback only when both together leave nothing.
  std::string problems = trimControls(crLfAsBlanks(errorMessage) + crLfAsBlanks(lastError));
  if (problems.empty()) {
    std::string lines;
    for (size_t i = 0; i < resultLines.size(); ++i) lines += (i ? "\r\n" : "") + resultLines[i];
    problems = trimControls(crLfAsBlanks(lines));
  }
  return out + "  - Hiba -  " + problems;
}

std::string getNewMessageId() {
  const std::string guid = getGuid();
  // A GUID text shorter than two characters is returned as it is; otherwise its first and last
  // characters are dropped.
  if (guid.size() < 2) return guid;
  return guid.substr(1, guid.size() - 2);
}

}  // namespace kv::kvlib
