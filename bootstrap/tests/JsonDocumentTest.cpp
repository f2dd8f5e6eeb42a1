// The bound on nesting of every JSON document the bootstrapper reads: at the
// bound a document reads as before, one level deeper (and 20 000 levels
// deeper) it is refused before a value is built.
#include <gtest/gtest.h>

#include <string>

#include "JsonDocument.h"

namespace kv::bootstrap {
namespace {

// `depth` arrays around a number, inside the list's "files".
std::string NestedFiles(int depth) {
  return R"({"installers":[{"year":2025,"files":)" + std::string(static_cast<std::size_t>(depth), '[') + "1" +
         std::string(static_cast<std::size_t>(depth), ']') + "}]}";
}

TEST(JsonDocumentTest, NestingIsReadUpToTheBoundAndRefusedBeyondIt) {
  struct Case {
    int filesDepth;  // the object and the installers array and its element add three levels
    bool read;
  } cases[] = {{0, true}, {1, true}, {kMaxJsonDepth - 3, true}, {kMaxJsonDepth - 2, false}, {20000, false}};
  for (const auto& c : cases) {
    const std::string text = NestedFiles(c.filesDepth);
    if (c.read) {
      EXPECT_EQ(parseJsonDocument(text)["installers"][0]["year"], 2025) << c.filesDepth;
      EXPECT_EQ(parseOrderedJsonDocument(text).dump(), text) << c.filesDepth;
    } else {
      EXPECT_THROW(parseJsonDocument(text), JsonTooDeepError) << c.filesDepth;
      EXPECT_THROW(parseOrderedJsonDocument(text), JsonTooDeepError) << c.filesDepth;
    }
  }
  // Objects count as levels too; text that is no JSON stays nlohmann's error.
  std::string objects;
  for (int i = 0; i < 20000; ++i) objects += R"({"a":)";
  EXPECT_THROW(parseJsonDocument(objects), JsonTooDeepError);
  EXPECT_THROW(parseJsonDocument("{\"a\":"), nlohmann::json::parse_error);
  // Brackets inside a text are no levels, also after an escaped quote.
  const std::string brackets(200, '[');
  const std::string inText = R"({"files":")" + brackets + R"(\"\\)" + brackets + R"("})";
  EXPECT_EQ(parseJsonDocument(inText)["files"], brackets + "\"\\" + brackets);
}

}  // namespace
}  // namespace kv::bootstrap
