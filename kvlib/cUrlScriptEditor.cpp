/*
 * Builds curl command lines as text from a URL, an HTTP verb, parameter lines and header lines.
 * The per-verb wrappers split their text inputs into line lists and call getCurlCommand, which
 * gets the -H and -d part from getCurlScpitSegment_params and then appends -X with the upper-cased
 * verb and the URL. A TCurlScriptOptions, when given, either encodes header and parameter lines
 * one by one or, with EncodeTheWholeScript set, encodes the finished command once instead; it can
 * also join parameter lines with &. Two helpers render name-value pairs and multipart form data as
 * text.
 */
#include "cUrlScriptEditor.h"

#include "GccRestrictWarning.h"
#include "TextEncoding.h"
#include "httpfuncs2Texts.h"

namespace kv::kvlib {
namespace {

// A string list's whole text: each line followed by CR LF.
std::string wholeText(const TStrings& lines) {
  std::string out;
  // An empty list gives an empty string; the last line also gets its CR LF.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search restarts after the inserted text, so a replacement that contains the searched text
  // is not replaced again; replacing CR LF with & turns a=1, CR LF, b=2 into a=1&b=2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // a replacement whose length GCC cannot bound
    text.replace(at, what.size(), with);
    KV_GCC_RESTRICT_FALSE_POSITIVE_END
  }
  return text;
}

}  // namespace

std::string nameValuePairToString(const TNameValueArray& nameValuePair) {
  std::string out;
  // Each pair as Name=Value with CR LF; an empty array gives an empty string.
  for (const TNameValuePair& pair : nameValuePair) out += pair.Name + "=" + pair.Value + "\r\n";
  return out;
}

std::string multipartFormDataToString(const TMultipartFormData* multipartFormData) {
  if (!multipartFormData) return {};
  // A null form gives an empty string; otherwise the stream's system-ANSI bytes come back as
  // UTF-8.
  return systemAnsiToUtf8(multipartFormData->Stream());
}

std::string getCurlScriptFragment_HeaderParams(const TStrings& headerParamLines,
                                               const TCurlScriptOptions* scriptOptions) {
  std::string out;
  for (const std::string& raw : headerParamLines) {
    std::string line = trimControls(raw);
    if (line.empty()) continue;
    // Lines are encoded one at a time only when the whole script will not be encoded later in
    // getCurlCommand, so nothing is encoded twice.
    if (scriptOptions && !scriptOptions->EncodeTheWholeScript()) line = scriptOptions->conditionalEncodeValue(line);
    // Every '=' becomes ':', including any inside the value: Accept=a=b is emitted as -H
    // "Accept:a:b".
    for (char& c : line) {
      if (c == '=') c = ':';
    }
    out += " -H \"" + line + "\" ";
  }
  return out;
}

std::string getCurlScpitSegment_params(bool /*needUrlEncode*/, const TStrings* paramsLines,
                                       const TStrings& headerParamLines, const TCurlScriptOptions* scriptOptions) {
  // A null list means no parameters.
  std::string params = paramsLines ? trimControls(wholeText(*paramsLines)) : std::string();
  if (scriptOptions) {
    const TStrings* names = scriptOptions->encodeFieldNames();
    // Line-level encoding needs a non-blank list of field names.
    const bool hasNames = names && !trimControls(wholeText(*names)).empty();
    if (!scriptOptions->EncodeTheWholeScript() && hasNames) {
      params = trimControls(scriptOptions->conditionalEncodeValueInLines(params));
    }
    // Runs even when the whole script is to be encoded, and before that encoding.
    if (scriptOptions->allowReplaceEnters()) params = replaceAll(params, "\r\n", "&");
  }
  std::string segment;
  // Headers come before the data, and each part appears only when its trimmed text is non-blank.
  if (!trimControls(wholeText(headerParamLines)).empty()) {
    segment += getCurlScriptFragment_HeaderParams(headerParamLines, scriptOptions);
  }
  if (!trimControls(params).empty()) segment += " -d '" + params + "' ";
  return segment;
}

std::string getCurlCommand(std::string_view url, std::string_view verb, bool needUrlEncode,
                           const TStrings* paramsLines, const TStrings& headerParamLines,
                           const TCurlScriptOptions* scriptOptions) {
  std::string command = "curl " + getCurlScpitSegment_params(needUrlEncode, paramsLines, headerParamLines, scriptOptions);
  // For params a=1, no headers and no options, GET gives "curl  -d 'a=1'  -X GET" followed by the
  // URL, with the doubled spaces from the segment's padding.
  command += " -X " + text::AsciiUpper(trimControls(verb)) + " " + std::string(url);
  // Whole-script encoding runs last, over the full text including "curl" and the URL.
  if (scriptOptions && scriptOptions->EncodeTheWholeScript()) command = scriptOptions->forceEncodeString(command);
  return command;
}

std::string getCurlCommand(std::string_view url, std::string_view verb, bool needUrlEncode,
                           std::string_view paramsLinesStr, std::string_view headerParamLinesStr,
                           const TCurlScriptOptions* scriptOptions) {
  // Kept in a local because the overload takes the parameters by pointer; the header lines bind to
  // a temporary that lives until the call returns.
  const TStrings params = textToLines(paramsLinesStr);
  return getCurlCommand(url, verb, needUrlEncode, &params, textToLines(headerParamLinesStr), scriptOptions);
}

std::string getCurlScript_Get(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                              std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions) {
  return getCurlCommand(url, "GET", needUrlEncode, paramsLinesStr, headerParamLinesStr, scriptOptions);
}

std::string getCurlScript_Post(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                               std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions) {
  return getCurlCommand(url, "POST", needUrlEncode, paramsLinesStr, headerParamLinesStr, scriptOptions);
}

std::string getCurlScript_Delete(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                                 std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions) {
  return getCurlCommand(url, "DELETE", needUrlEncode, paramsLinesStr, headerParamLinesStr, scriptOptions);
}

std::string getCurlScript_Patch(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                                std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions) {
  return getCurlCommand(url, "PATCH", needUrlEncode, paramsLinesStr, headerParamLinesStr, scriptOptions);
}

std::string getCurlScript_options(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                                  std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions) {
  return getCurlCommand(url, "OPTIONS", needUrlEncode, paramsLinesStr, headerParamLinesStr, scriptOptions);
}

std::string getCurlScript_head(std::string_view url, bool needUrlEncode, std::string_view headerParamLinesStr,
                               const TCurlScriptOptions* scriptOptions) {
  // HEAD passes no parameter list, so its command never has a -d part.
  return getCurlCommand(url, "HEAD", needUrlEncode, nullptr, textToLines(headerParamLinesStr), scriptOptions);
}

}  // namespace kv::kvlib
