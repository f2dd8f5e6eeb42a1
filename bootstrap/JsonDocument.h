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

// Follows a JSON text character by character and tells which characters
// stand inside a string, so that a scan of the text can tell a bracket or a
// line break of the structure from one inside a value.
class JsonStringScan {
 public:
  // Before the next character: inside a string and not just after its
  // backslash (where the character is the string's own, taken as it stands).
  bool InPlainString() const { return inString_ && !escaped_; }
  // Before the next character: outside every string.
  bool OutsideStrings() const { return !inString_; }
  void Step(char c) {
    if (!inString_) {
      inString_ = c == '"';
    } else if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
    }
  }

 private:
  bool inString_ = false;
  bool escaped_ = false;
};

}  // namespace kv::bootstrap
