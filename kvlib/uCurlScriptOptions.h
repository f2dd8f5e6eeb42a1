// Options of a request transcript: which parameter values to protect, under
// which caller key, whether to protect the whole transcript, and whether to
// join parameter lines with "&". The protecting methods live here; the
// transcript builder reads the switches.
#pragma once

#include <string>
#include <string_view>

#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

// Texts are UTF-8; they reach the protection in code page 1250.
class TCurlScriptOptions {
 public:
  bool allowReplaceEnters() const { return fAllowReplaceEnters; }
  void setAllowReplaceEnters(bool value) { fAllowReplaceEnters = value; }
  const std::string& encodePassword() const { return fEncodePassword; }
  void setEncodePassword(std::string value) { fEncodePassword = std::move(value); }
  // The names whose values are protected; the list is the caller's and must
  // outlive these options. Absent means no name.
  const TStrings* encodeFieldNames() const { return fEncodeFieldNames; }
  void setEncodeFieldNames(const TStrings* value) { fEncodeFieldNames = value; }
  bool EncodeTheWholeScript() const { return fEncodeTheWholeScript; }
  void setEncodeTheWholeScript(bool value) { fEncodeTheWholeScript = value; }

  // The protected form of `str` under encodePassword. Throws
  // std::out_of_range for an empty `str`.
  std::string forceEncodeString(std::string_view str) const;
  // "kelvoraEncoded_" followed by the protected form.
  std::string forceEncodeStringWithPrefix(std::string_view str) const;
  // A NAME=value line whose trimmed name is one of encodeFieldNames (compared
  // by uppercaseTrim) and whose value is not blank becomes
  // NAME=kelvoraEncoded_<protected value>; every other line stays as it is.
  std::string conditionalEncodeValue(std::string_view paramNameAndValue) const;
  // Each line through conditionalEncodeValue, joined by CR LF, the whole
  // trimmed of blanks and line breaks at both ends.
  std::string conditionalEncodeValueInLines(std::string_view paramNameAndValueLines) const;

 private:
  bool fAllowReplaceEnters = false;
  std::string fEncodePassword;
  const TStrings* fEncodeFieldNames = nullptr;
  bool fEncodeTheWholeScript = false;
};

}  // namespace kv::kvlib
