// The JSON documents the bootstrapper reads (the installer list from the
// web-update server, the proxy settings file beside the program) parsed with a
// bound on their nesting, so that no text, however deep, can exhaust the stack
// of the code that walks, copies or writes the value afterwards.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace kv::bootstrap {

// installers.json is three levels deep; a document deeper than this is no
// document of ours.
inline constexpr int kMaxJsonDepth = 64;

class JsonTooDeepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses as nlohmann's parse does (its parse_error for text that is not
// JSON), and throws JsonTooDeepError when an object or array opens below
// kMaxJsonDepth levels, before any value is built. The time grows in a
// straight line with the text.
nlohmann::json parseJsonDocument(std::string_view text);
nlohmann::ordered_json parseOrderedJsonDocument(std::string_view text);

}  // namespace kv::bootstrap
