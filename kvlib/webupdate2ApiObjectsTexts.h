// What the web-update requests of the bootstrapper decide without a network:
// the server's addresses, the time-outs the bootstrapper gives each request,
// and the problem lines and status texts the request objects report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

// The maker's web-update server, reached over plain HTTP.
inline constexpr std::string_view kWebUpdate2ServerHost = "webupdate.kelvora.hu";

// Connection time-outs the bootstrapper passes to its requests, in ms.
inline constexpr std::int64_t kInstallersListTimeoutMs = 65000;
inline constexpr std::int64_t kYearFileTimeoutMs = 1800000;
inline constexpr std::int64_t kInstallerPackageTimeoutMs = 6500000;

// The installer list's file name on the server and in the administrator mode.
inline constexpr std::string_view getJsonFileName() { return "installers.json"; }

// "http://<host>/projectSetup/api/", or ".../api_test/" for the test server.
std::string webUpdate2BaseUrl(std::string_view host, bool tesztSzerver);

// Appends one problem line: CR LF and the line.
void appendErrorLine(std::string& errorMessage, std::string_view line);

// The problem line of a list request answered with another status than 200,
// with up to 500 characters of what the server sent.
std::string installersStatusErrorText(int statusCode, std::string_view res);

// The problem line of a request that the proxy refused (status 407, from the
// proxy, not from the web-update server, which the request never reached).
std::string proxyRefusedText(std::string_view where);

inline constexpr std::string_view kInstallersNoAnswerLine =
    "getInstallers.onAfterHttpGet >> nem érkezett válasz a szervertől.";

// "   <ts>  - Sikeres -  <additional>" or "   <ts>  - Hiba -  <problems>": the
// problems are the request's lines and the communication error, each with its
// line breaks as two blanks; when both are blank, the response lines.
std::string apiStatusText(std::string_view ts, bool success, std::string_view additionalTextWhenSuccess,
                          std::string_view errorMessage, std::string_view lastError, const TStrings& resultLines);

// A new GUID as 36 characters, without braces.
std::string getNewMessageId();

}  // namespace kv::kvlib
