// The data the bootstrapper's HTTP class passes around: the verbs it knows,
// name/value pairs (custom request headers, response headers) with their
// lookups, the per-call request headers, the last response and the
// receive-data event. No Windows API: the request and response rules are
// tested in both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kv::kvlib {

// The order matters: the worker thread treats ordinals 1 to 3 as the verbs
// that carry a body.
enum Tnhttpmethod { nhM_get = 0, nhM_post = 1, nhM_delete = 2, nhM_Patch = 3, nhM_Options = 4, nhM_head = 5 };

// "GET", "POST", ... for a verb.
std::string_view httpMethodVerb(Tnhttpmethod method);

struct TNameValuePair {
  std::string Name;
  std::string Value;
};
using TNameValueArray = std::vector<TNameValuePair>;

// Operations on an array of pairs. Names compare without regard to the case of
// ASCII letters (header names are ASCII).
struct TNameValueArrayHalper {
  static void Clear(TNameValueArray& pairs) { pairs.clear(); }
  // The first pair with that name; -1 when none.
  static int IndexOf(const TNameValueArray& pairs, std::string_view AName);
  // Empty when there is no such pair.
  static std::string GetValue(const TNameValueArray& pairs, std::string_view AName);
  // Replaces the value of the first pair with that name (its name keeps its
  // letter case) or appends a new pair.
  static void SetValue(TNameValueArray& pairs, std::string_view AName, std::string_view AValue);
};

// Text encodings a caller can ask for: UTF-8, or the system's ANSI code page
// (code page 1250 where no Windows API answers).
enum class THttpTextEncoding { Ansi, Utf8 };

// The custom headers of the next request: sent with it and cleared after it.
class TRequestCustomParams {
 public:
  std::string Accept() const { return get("Accept"); }
  void setAccept(std::string_view value) { set("Accept", value); }
  std::string CacheControl() const { return get("Cache-control"); }
  void setCacheControl(std::string_view value) { set("Cache-control", value); }
  std::string CharSet() const { return get("Charset"); }
  void setCharSet(std::string_view value) { set("Charset", value); }
  // -1 when absent or not a number.
  int ContentLength() const;
  void setContentLength(int value);
  std::string ContentType() const { return get("Content-Type"); }
  void setContentType(std::string_view value) { set("Content-Type", value); }
  // True for a non-zero number and for "true" in any case; stored as "-1" or "0".
  bool FoldLines() const;
  void setFoldLines(bool value);

  const TNameValueArray& CustomHeaders() const { return FCustomHeaders; }
  TNameValueArray& CustomHeaders() { return FCustomHeaders; }
  void setCustomHeaders(TNameValueArray value) { FCustomHeaders = std::move(value); }

 private:
  std::string get(std::string_view name) const { return TNameValueArrayHalper::GetValue(FCustomHeaders, name); }
  void set(std::string_view name, std::string_view value) {
    TNameValueArrayHalper::SetValue(FCustomHeaders, name, value);
  }

  TNameValueArray FCustomHeaders;
};

// One response of the server: status, headers and the body (empty when the
// body went into a caller's stream).
class THTTPResponse {
 public:
  THTTPResponse(int statusCode, std::string statusText, TNameValueArray headers, std::string body)
      : StatusCode_(statusCode), StatusText_(std::move(statusText)), Headers_(std::move(headers)),
        ContentStream_(std::move(body)) {}

  int StatusCode() const { return StatusCode_; }
  const std::string& StatusText() const { return StatusText_; }
  const TNameValueArray& Headers() const { return Headers_; }
  // A header's value, found without regard to case; empty when absent.
  std::string HeaderValue(std::string_view name) const { return TNameValueArrayHalper::GetValue(Headers_, name); }
  std::string ContentType() const { return HeaderValue("Content-Type"); }
  // The body bytes.
  std::string ContentBytes() const { return ContentStream_.str(); }
  // The body as UTF-8 text, decoded by the character set of its content type.
  std::string ContentAsString() const;
  std::stringstream& ContentStream() { return ContentStream_; }

 private:
  int StatusCode_;
  std::string StatusText_;
  TNameValueArray Headers_;
  std::stringstream ContentStream_;
};

class TNetHTTPClient;

// Progress of a transfer: the announced length (-1 when unknown), the bytes
// read so far, and a flag the handler sets to stop the transfer.
using TReceiveDataEvent =
    std::function<void(TNetHTTPClient* Sender, std::int64_t AContentLength, std::int64_t AReadCount, bool& AAbort)>;

}  // namespace kv::kvlib
