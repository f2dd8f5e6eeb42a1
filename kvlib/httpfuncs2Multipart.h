// A multipart/form-data request body: the form a POST sends when the caller
// gives named fields, or an empty one when the caller gives no body at all.
#pragma once

#include <string>
#include <string_view>

namespace kv::kvlib {

class TMultipartFormData {
 public:
  // A fresh random boundary.
  TMultipartFormData();
  explicit TMultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

  // A text field; the value is sent as UTF-8.
  void AddField(std::string_view name, std::string_view value);

  const std::string& Boundary() const { return boundary_; }
  // The Content-Type header value of the body.
  std::string MimeTypeHeader() const { return "multipart/form-data; boundary=" + boundary_; }
  // The whole body, the closing boundary included.
  std::string Stream() const { return parts_ + "--" + boundary_ + "--\r\n"; }

 private:
  std::string boundary_;
  std::string parts_;
};

}  // namespace kv::kvlib
