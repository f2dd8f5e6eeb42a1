/*
 * Checks TCurlScriptOptions in four areas: the protected form of a text, which NAME=value lines
 * get protected, what happens without a name list, and how several lines are split and rejoined.
 * Before each test, the fixture sets a key and points the options at its own name list.
 */
#include "uCurlScriptOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::kvlib {
namespace {

class CurlScriptOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.setEncodePassword("Kulcs-\xC5\x91-2025");  // UTF-8 "Kulcs-ő-2025"
    options.setEncodeFieldNames(&names);
  }
  // Builds the expected form of a protected value. With the fixture's key it equals what
  // forceEncodeStringWithPrefix returns.
  std::string Protected(const std::string& value) { return "kelvoraEncoded_" + options.forceEncodeString(value); }

  // Declared before options, so it is destroyed after them and the pointer they hold stays valid.
  // The padded " Token " still matches "token", since names are compared trimmed and without
  // regard to case.
  TStrings names = {"password", " Token "};
  TCurlScriptOptions options;
};

TEST_F(CurlScriptOptionsTest, ProtectsTheCodePageFormOfTheText) {
  // The "text vector" of kvlib/tests/nsecureReference.py: key and text hashed and
  // encrypted as their code page 1250 bytes.
  EXPECT_EQ(options.forceEncodeString("titkos \xC3\xA9rt\xC3\xA9k"), "CT8wG0UvJxUP43Z19utQfA==");
  EXPECT_EQ(options.forceEncodeStringWithPrefix("titkos \xC3\xA9rt\xC3\xA9k"),
            "kelvoraEncoded_CT8wG0UvJxUP43Z19utQfA==");
}

// The line is split at the first "=", so "a=b" is protected whole. Blank values, empty names,
// lines with no "=" and names that only start with a listed name stay unchanged.
TEST_F(CurlScriptOptionsTest, ProtectsOnlyNamedFieldsWithAValue) {
  const struct {
    const char* line;
    std::string expected;
  } cases[] = {
      {"password=titok", "password=" + Protected("titok")},
      {"PassWord = titok ", "PassWord =" + Protected(" titok ")},  // name as it stood, value untrimmed
      {"token=a=b", "token=" + Protected("a=b")},
      {"password=   ", "password=   "},
      {"password=", "password="},
      {"=titok", "=titok"},
      {"  =titok", "  =titok"},
      {"password", "password"},
      {"user=titok", "user=titok"},
      {"passwordx=titok", "passwordx=titok"},
  };
  for (const auto& c : cases) EXPECT_EQ(options.conditionalEncodeValue(c.line), c.expected) << c.line;
}

TEST_F(CurlScriptOptionsTest, WithoutANameListNothingIsProtected) {
  TCurlScriptOptions bare;
  EXPECT_FALSE(bare.allowReplaceEnters());
  EXPECT_FALSE(bare.EncodeTheWholeScript());
  EXPECT_EQ(bare.encodeFieldNames(), nullptr);
  EXPECT_EQ(bare.conditionalEncodeValue("password=titok"), "password=titok");
  EXPECT_EQ(bare.conditionalEncodeValueInLines("password=titok\r\n"), "password=titok");
}

TEST_F(CurlScriptOptionsTest, LinesAreJoinedByCrLfAndTheWholeIsTrimmed) {
  EXPECT_EQ(options.conditionalEncodeValueInLines("a=1\r\nb=2\r\n"), "a=1\r\nb=2");
  // CR LF, a lone LF and a lone CR each end a line. The empty first line and the spaces before
  // "a=1" vanish because the joined whole is trimmed.
  EXPECT_EQ(options.conditionalEncodeValueInLines("\r\n  a=1\nPassword=titok\rb=2\n\n"),
            "a=1\r\nPassword=" + Protected("titok") + "\r\nb=2");
  EXPECT_EQ(options.conditionalEncodeValueInLines(""), "");
}

}  // namespace
}  // namespace kv::kvlib
