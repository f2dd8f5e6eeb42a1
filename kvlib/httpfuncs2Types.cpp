/*
 * Implements the verb names, the case-blind lookups on name/value arrays, and typed access to a
 * few custom headers that are stored as text. It also implements the response's body decoding,
 * which depends on the Content-Type header found through those same lookups.
 */
#include "httpfuncs2Types.h"

#include "DelphiFormat.h"
#include "TextEncoding.h"
#include "httpfuncs2Texts.h"

namespace kv::kvlib {

std::string_view httpMethodVerb(Tnhttpmethod method) {
  switch (method) {
    case nhM_get: return "GET";
    case nhM_post: return "POST";
    case nhM_delete: return "DELETE";
    case nhM_Patch: return "PATCH";
    case nhM_Options: return "OPTIONS";
    case nhM_head: return "HEAD";
  }
  // A value outside the enumerators falls back to "GET".
  return "GET";
}

int TNameValueArrayHalper::IndexOf(const TNameValueArray& pairs, std::string_view AName) {
  for (size_t i = 0; i < pairs.size(); ++i) {
    // The first match wins, so a later duplicate name is never seen by GetValue or SetValue.
    if (text::EqualsNoCase(pairs[i].Name, AName)) return static_cast<int>(i);
  }
  return -1;
}

std::string TNameValueArrayHalper::GetValue(const TNameValueArray& pairs, std::string_view AName) {
  const int i = IndexOf(pairs, AName);
  return i < 0 ? std::string() : pairs[static_cast<size_t>(i)].Value;
}

void TNameValueArrayHalper::SetValue(TNameValueArray& pairs, std::string_view AName, std::string_view AValue) {
  const int i = IndexOf(pairs, AName);
  if (i >= 0) {
    pairs[static_cast<size_t>(i)].Value = std::string(AValue);
  } else {
    // An appended pair keeps AName's letter case as given.
    pairs.push_back({std::string(AName), std::string(AValue)});
  }
}

// An absent header reads as empty, which StrToIntDef turns into the default -1, just like text
// that is not a number.
int TRequestCustomParams::ContentLength() const { return delphi::StrToIntDef(get("Content-Length"), -1); }

void TRequestCustomParams::setContentLength(int value) { set("Content-Length", std::to_string(value)); }

bool TRequestCustomParams::FoldLines() const {
  const std::string value = get("FoldLines");
  int number = 0;
  // "-1" gives true, "0" gives false, "TRUE" gives true, and "yes" gives false.
  if (delphi::TryStrToInt(value, number)) return number != 0;
  return text::EqualsNoCase(value, "true");
}

void TRequestCustomParams::setFoldLines(bool value) { set("FoldLines", value ? "-1" : "0"); }

// ContentType() may be empty, in which case charsetOf finds no charset and the body is decoded as
// UTF-8.
std::string THTTPResponse::ContentAsString() const { return decodeHttpBody(ContentStream_.str(), ContentType()); }

}  // namespace kv::kvlib
