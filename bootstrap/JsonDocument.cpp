#include "JsonDocument.h"

#include <string>

namespace kv::bootstrap {

namespace {

// The nesting is measured by one pass over the text before it is parsed:
// nlohmann's parser with a callback (the other way to see each level as it
// opens) takes time that grows with the square of an array's length, and a
// server's list of 100,000 years would take minutes.
void checkDepth(std::string_view text) {
  int depth = 0;  // the objects and arrays around the current place
  JsonStringScan strings;
  for (const char c : text) {
    const bool structure = strings.OutsideStrings() && c != '"';
    strings.Step(c);
    if (!structure) continue;
    if (c == '{' || c == '[') {
      if (depth >= kMaxJsonDepth)
        throw JsonTooDeepError("a JSON szöveg túl mélyen egymásba ágyazott (legfeljebb " +
                               std::to_string(kMaxJsonDepth) + " szint megengedett)");
      ++depth;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
}

template <class Json>
Json parseLimited(std::string_view text) {
  checkDepth(text);
  return Json::parse(text);
}

}  // namespace

nlohmann::json parseJsonDocument(std::string_view text) { return parseLimited<nlohmann::json>(text); }

nlohmann::ordered_json parseOrderedJsonDocument(std::string_view text) {
  return parseLimited<nlohmann::ordered_json>(text);
}

}  // namespace kv::bootstrap
