/*
 * Pins the exact text of the curl transcripts built for requests, one helper per HTTP verb plus
 * the general getCurlCommand. The tests also check the TCurlScriptOptions settings that join
 * parameter lines with "&", protect the values of named fields, or protect the whole command. The
 * text forms of header pairs and multipart bodies are checked as well.
 */
#include "cUrlScriptEditor.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::kvlib {
namespace {

// The header fragment writes every "=" as ":", those of a protected value too.
std::string colons(std::string s) {
  // Mirrors the transcript's header writing, so the expected header can be built from a protected
  // value.
  for (char& c : s) {
    if (c == '=') c = ':';
  }
  return s;
}

// Two header lines in Name=Value form with CR LF, as the helpers take them.
const std::string kJsonHeaders = "Content-Type=application/json\r\nAccept=application/json\r\n";

// Each command is "curl" followed by two blanks; then each header as -H in double quotes, the body
// as -d in single quotes, -X with the verb, and the URL. The PATCH body is trimmed of blank lines
// and edge blanks, and getCurlCommand trims and upper-cases its verb.
TEST(CurlTranscript, CommandsAreWrittenExactly) {
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {getCurlScript_Get("http://h/x", false, "", "", nullptr), "curl  -X GET http://h/x"},
      {getCurlScript_Get("http://h/api/installers.json", false, "", kJsonHeaders, nullptr),
       "curl  -H \"Content-Type:application/json\"  -H \"Accept:application/json\"  -X GET "
       "http://h/api/installers.json"},
      {getCurlScript_Post("http://h/p", false, "a=1\r\nb=2", "", nullptr), "curl  -d 'a=1\r\nb=2'  -X POST http://h/p"},
      {getCurlScript_Delete("http://h/d", false, "", "X=1", nullptr), "curl  -H \"X:1\"  -X DELETE http://h/d"},
      {getCurlScript_Patch("http://h/p", false, "\r\n  k=v \r\n", "", nullptr), "curl  -d 'k=v'  -X PATCH http://h/p"},
      {getCurlScript_options("http://h/o", false, "", "", nullptr), "curl  -X OPTIONS http://h/o"},
      {getCurlScript_head("http://h/h", false, "A=b", nullptr), "curl  -H \"A:b\"  -X HEAD http://h/h"},
      // Every "=" of a header line becomes ":", those in the value too.
      {getCurlScript_Get("u", false, "", "Authorization=Bearer a=b==", nullptr),
       "curl  -H \"Authorization:Bearer a:b::\"  -X GET u"},
      // Blank header lines and lines of blanks are skipped.
      {getCurlScript_Get("u", false, "", "\r\n   \r\n\tX=1\t\r\n", nullptr), "curl  -H \"X:1\"  -X GET u"},
      {getCurlCommand("u", " get ", false, "", "", nullptr), "curl  -X GET u"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(CurlTranscript, OptionsJoinParameterLinesAndProtectNamedValues) {
  const TStrings names = {"password"};
  TCurlScriptOptions options;
  options.setEncodePassword("kulcs");
  // Without this setting the body keeps its CR LF, as in the first case above.
  options.setAllowReplaceEnters(true);
  EXPECT_EQ(getCurlScript_Post("u", false, "a=1\r\nb=2", "", &options), "curl  -d 'a=1&b=2'  -X POST u");

  options.setEncodeFieldNames(&names);
  // Once field names are set, a "password" line gets a protected value that differs from the clear
  // one.
  const std::string protectedValue = options.conditionalEncodeValue("password=titok");
  ASSERT_NE(protectedValue, "password=titok");
  // substr(9) skips "password=". The header shows the protected value with its "=" turned to ":",
  // while the body keeps the "password=" prefix and the value as it is.
  EXPECT_EQ(getCurlScript_Post("u", false, "user=anna\r\npassword=titok", "password=titok", &options),
            "curl  -H \"password:" + colons(protectedValue.substr(9)) + "\"  -d 'user=anna&" + protectedValue +
                "'  -X POST u");
}

TEST(CurlTranscript, TheWholeCommandProtectedShowsNothingOfTheRequest) {
  TCurlScriptOptions options;
  options.setEncodePassword("kulcs");
  options.setEncodeTheWholeScript(true);
  const std::string plain = getCurlScript_Post("http://h/secret", false, "password=titok", "X=1", nullptr);
  const std::string hidden = getCurlScript_Post("http://h/secret", false, "password=titok", "X=1", &options);
  // Whole-command protection equals forceEncodeString applied to the unprotected command, and none
  // of the listed words survive in it.
  EXPECT_EQ(hidden, options.forceEncodeString(plain));
  for (const char* part : {"curl", "secret", "titok", "POST", "kelvoraEncoded_"}) {
    EXPECT_EQ(hidden.find(part), std::string::npos) << part;
  }
}

TEST(CurlTranscript, HeadNeverShowsParameterLines) {
  const TStrings params = {"a=1"};
  // getCurlCommand writes -d even for HEAD when given parameter lines. getCurlScript_head takes no
  // body argument, so its command has none, and a null parameter list gives an empty segment.
  EXPECT_EQ(getCurlCommand("u", "HEAD", false, &params, TStrings{}, nullptr), "curl  -d 'a=1'  -X HEAD u");
  EXPECT_EQ(getCurlScript_head("u", false, "", nullptr), "curl  -X HEAD u");
  EXPECT_EQ(getCurlScpitSegment_params(false, nullptr, TStrings{}, nullptr), "");
}

TEST(CurlTranscript, HeaderPairsAndMultipartBodiesAsText) {
  // Each pair becomes Name=Value followed by CR LF, and any "=" inside the value is kept.
  EXPECT_EQ(nameValuePairToString({{"A", "1"}, {"B", "x=y"}}), "A=1\r\nB=x=y\r\n");
  EXPECT_EQ(nameValuePairToString({}), "");
  EXPECT_EQ(multipartFormDataToString(nullptr), "");
  TMultipartFormData form("XYZ");
  form.AddField("nev", "Anna");
  EXPECT_EQ(multipartFormDataToString(&form),
            "--XYZ\r\nContent-Disposition: form-data; name=\"nev\"\r\n\r\nAnna\r\n--XYZ--\r\n");
}

}  // namespace
}  // namespace kv::kvlib
