/*
 * Protects values for a request transcript. The key and the text go from UTF-8 to code page 1250,
 * are protected together, and the result comes back as UTF-8. A NAME=value line is protected only
 * when its name is listed, and multi-line text is handled line by line.
 */
#include "uCurlScriptOptions.h"

#include "TextEncoding.h"
#include "nsecure.h"

namespace kv::kvlib {

std::string TCurlScriptOptions::forceEncodeString(std::string_view str) const {
  return text::Cp1250ToUtf8(nGetTextHardEncoded(text::Utf8ToCp1250(fEncodePassword), text::Utf8ToCp1250(str)));
}

std::string TCurlScriptOptions::forceEncodeStringWithPrefix(std::string_view str) const {
  return "kelvoraEncoded_" + forceEncodeString(str);
}

std::string TCurlScriptOptions::conditionalEncodeValue(std::string_view paramNameAndValue) const {
  std::string value;
  // Splits at the first "=", so "token=a=b" gives the name "token" and the value "a=b".
  const std::string name = separateStr(paramNameAndValue, "=", value);
  const std::string trimmedName = trimControls(name);
  // The checks use trimmed forms, but the output keeps the name as written and protects the
  // untrimmed value.
  if (fEncodeFieldNames == nullptr || trimmedName.empty() || trimControls(value).empty() ||
      getListIndex_caseInSensitive(*fEncodeFieldNames, trimmedName) < 0)
    return std::string(paramNameAndValue);
  return name + "=" + forceEncodeStringWithPrefix(value);
}

std::string TCurlScriptOptions::conditionalEncodeValueInLines(std::string_view paramNameAndValueLines) const {
  std::string joined;
  for (const std::string& line : textToLines(paramNameAndValueLines)) {
    joined += conditionalEncodeValue(line);
    joined += "\r\n";
  }
  // Trimming drops the CR LF added after the last line.
  return trimControls(joined);
}

}  // namespace kv::kvlib
