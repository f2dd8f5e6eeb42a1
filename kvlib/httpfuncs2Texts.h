// The texts of the bootstrapper's HTTP class that need no network: the
// Hungarian reading of well-known network errors, the request URL with its
// query parameters, form-encoded bodies, decoding of response bodies, and the
// entries of the optional request log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "httpfuncs2Types.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

// Errors of the HTTP class itself.
inline constexpr std::string_view kStreamModeWithoutTargetError =
    "\"nhttpcommunication.getDataStream\" is null, set it before get data!";
inline constexpr std::string_view kOptionsWithoutBodyError = "No multipart sending available on \"Options\" method";

// A network error text as the user reads it: socket error lines of the known
// codes and server-error status lines become Hungarian texts; anything else
// comes back unchanged.
std::string translateErrorMessageIfCan(std::string_view networkErrorStr);

// "?" and the lines joined by "&", each line as it stands; empty for no lines.
std::string GetParametersAsUrlString(const TStrings& urlParams);

// Trimmed, "http://" in front when there is no scheme, one trailing "/" removed.
std::string fixUpUrlForRest(std::string_view url);

// The URL a call requests: `aURL` exactly, or with query parameters the URL
// followed by them ("?" first, or "&" when the URL already holds a "?") and
// fixed up.
std::string effectiveRequestUrl(std::string_view aURL, const TStrings& urlParams);

// The name=value lines (those that hold "=") as an
// application/x-www-form-urlencoded body: ASCII text, names and values
// percent-encoded in `encoding`, blanks as "+", pairs joined by "&".
std::string formEncodeLines(const TStrings& lines, THttpTextEncoding encoding = THttpTextEncoding::Utf8);

// UTF-8 text in the given encoding.
std::string encodeText(std::string_view utf8, THttpTextEncoding encoding);
// Bytes in the given encoding as UTF-8.
std::string decodeText(std::string_view bytes, THttpTextEncoding encoding);

// A response body as UTF-8, by the "charset" of its content type: UTF-8 when
// none is named or the name is unknown (a byte-order mark is skipped),
// "windows-1250" and "iso-8859-1" by their tables; bytes that are not valid
// UTF-8 become U+FFFD.
std::string decodeHttpBody(std::string_view body, std::string_view contentType);

// What the request log writes in place of a body it does not show.
std::string postDataSizeNote(std::int64_t size);

// Request log entries (the log writer adds CR LF after each). `ts` is the
// "yyyy.mm.dd hh:nn:ss.zzz" stamp, `elapsedMs` the whole milliseconds since
// the request entry.
std::string requestLogRequestEntry(std::string_view ts, std::string_view url);
std::string requestLogResponseEntry(std::string_view ts, std::int64_t elapsedMs, std::string_view responseStr,
                                    std::string_view curlStr);
std::string requestLogErrorEntry(std::string_view ts, std::string_view str);

}  // namespace kv::kvlib
