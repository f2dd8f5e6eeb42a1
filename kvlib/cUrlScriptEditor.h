// The request log's replayable form of a request: one command line for the
// curl tool (headers as -H, parameter lines as -d, the verb and the URL), and
// the texts of a request's custom headers and multipart body. Options can
// protect named parameter values or the whole command.
#pragma once

#include <string>
#include <string_view>

#include "httpfuncs2Multipart.h"
#include "httpfuncs2Types.h"
#include "kvBaseNoDbStringFuncs.h"
#include "uCurlScriptOptions.h"

namespace kv::kvlib {

// "Name=Value" and CR LF for each pair in order.
std::string nameValuePairToString(const TNameValueArray& nameValuePair);
// The whole multipart body read as the system's ANSI code page; empty when absent.
std::string multipartFormDataToString(const TMultipartFormData* multipartFormData);

// ` -H "Name:Value" ` for each non-blank header line, every "=" written as ":".
std::string getCurlScriptFragment_HeaderParams(const TStrings& headerParamLines,
                                               const TCurlScriptOptions* scriptOptions);
// The header fragment, then ` -d '<parameter lines>' ` when there are any.
// `paramsLines` may be absent; `needUrlEncode` is not used.
std::string getCurlScpitSegment_params(bool needUrlEncode, const TStrings* paramsLines,
                                       const TStrings& headerParamLines, const TCurlScriptOptions* scriptOptions);

// "curl ", the segment, " -X ", the verb trimmed and upper-cased, " " and the URL.
std::string getCurlCommand(std::string_view url, std::string_view verb, bool needUrlEncode,
                           const TStrings* paramsLines, const TStrings& headerParamLines,
                           const TCurlScriptOptions* scriptOptions);
// The same from texts, each split into lines at CR LF, CR or LF.
std::string getCurlCommand(std::string_view url, std::string_view verb, bool needUrlEncode,
                           std::string_view paramsLinesStr, std::string_view headerParamLinesStr,
                           const TCurlScriptOptions* scriptOptions);

std::string getCurlScript_Get(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                              std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions);
std::string getCurlScript_Post(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                               std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions);
std::string getCurlScript_Delete(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                                 std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions);
std::string getCurlScript_Patch(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                                std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions);
std::string getCurlScript_options(std::string_view url, bool needUrlEncode, std::string_view paramsLinesStr,
                                  std::string_view headerParamLinesStr, const TCurlScriptOptions* scriptOptions);
// No parameter lines: a HEAD never shows -d.
std::string getCurlScript_head(std::string_view url, bool needUrlEncode, std::string_view headerParamLinesStr,
                               const TCurlScriptOptions* scriptOptions);

}  // namespace kv::kvlib
