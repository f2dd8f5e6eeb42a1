#include "JsonDocument.h"

#include <string>

namespace kv::bootstrap {

namespace {

// nlohmann's parser keeps its own stack on the heap; the depth it reports
// for an opening bracket is the number of containers around it.
template <class Json>
Json parseLimited(std::string_view text) {
  const typename Json::parser_callback_t limit = [](int depth, typename Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth)
      throw JsonTooDeepError("a JSON szöveg túl mélyen egymásba ágyazott (legfeljebb " +
                             std::to_string(kMaxJsonDepth) + " szint megengedett)");
    return true;
  };
  return Json::parse(text, limit);
}

}  // namespace

nlohmann::json parseJsonDocument(std::string_view text) { return parseLimited<nlohmann::json>(text); }

nlohmann::ordered_json parseOrderedJsonDocument(std::string_view text) {
  return parseLimited<nlohmann::ordered_json>(text);
}

}  // namespace kv::bootstrap
