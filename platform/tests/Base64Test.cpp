#include "Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::base64 {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

TEST(Base64, EncodesTheStandardVectors) {
  const struct {
    const char* clear;
    const char* encoded;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},  // the two last letters of the alphabet
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Bytes(c.clear)), c.encoded) << c.clear;
    EXPECT_EQ(Decode(c.encoded), Bytes(c.clear)) << c.encoded;
  }
}

TEST(Base64, WrapsAfterEvery76CharactersWithCrLf) {
  // 57 bytes fill exactly one line: it still ends with CR LF.
  const std::string one = Encode(Counting(57), kMimeLineLength);
  ASSERT_EQ(one.size(), 78u);
  EXPECT_EQ(one.substr(76), "\r\n");
  EXPECT_EQ(one.find('\r'), 76u);

  // 58 bytes: a full line, CR LF, and a last line of 4 characters ending in "==".
  const std::string two = Encode(Counting(58), kMimeLineLength);
  ASSERT_EQ(two.size(), 76u + 2 + 4);
  EXPECT_EQ(two.substr(76, 2), "\r\n");
  EXPECT_EQ(two.substr(80), "==");
  EXPECT_EQ(two.find("\r\n", 77), std::string::npos);

  // 56 bytes also make 76 characters (the last one "="): the line is full.
  EXPECT_EQ(Encode(Counting(56), kMimeLineLength).substr(75), "=\r\n");
  // 54 bytes make 72 characters: no line break.
  EXPECT_EQ(Encode(Counting(54), kMimeLineLength).size(), 72u);

  // Two full lines end with CR LF each.
  const std::string twoFull = Encode(Counting(114), kMimeLineLength);
  EXPECT_EQ(twoFull.size(), 2u * 78);
  EXPECT_EQ(twoFull.substr(76, 2), "\r\n");
  EXPECT_EQ(twoFull.substr(154), "\r\n");
}

TEST(Base64, WrappedOutputEqualsTheUnwrappedTextWithBreaksInserted) {
  for (std::size_t n = 0; n <= 200; ++n) {
    const auto data = Counting(n);
    const std::string flat = Encode(data);
    std::string expected;
    for (std::size_t i = 0; i < flat.size(); ++i) {
      expected += flat[i];
      if ((i + 1) % 76 == 0) expected += "\r\n";
    }
    EXPECT_EQ(Encode(data, kMimeLineLength), expected) << n;
  }
}

TEST(Base64, RoundTripsEveryLengthWrappedAndUnwrapped) {
  for (std::size_t n = 0; n <= 200; ++n) {
    const auto data = Counting(n);
    EXPECT_EQ(Decode(Encode(data)), data) << n;
    EXPECT_EQ(Decode(Encode(data, kMimeLineLength)), data) << n;
  }
}

TEST(Base64, DecodingIgnoresRemovedOrInsertedLineBreaksAndStrayCharacters) {
  const auto data = Counting(130);
  const std::string wrapped = Encode(data, kMimeLineLength);

  std::string noBreaks;
  for (char c : wrapped)
    if (c != '\r' && c != '\n') noBreaks += c;
  EXPECT_EQ(Decode(noBreaks), data);

  std::string extraBreaks;
  for (std::size_t i = 0; i < noBreaks.size(); ++i) {
    extraBreaks += noBreaks[i];
    if (i % 5 == 4) extraBreaks += (i % 2 ? "\r\n" : "\n");
  }
  extraBreaks += "\r\n\r\n";
  EXPECT_EQ(Decode(extraBreaks), data);

  EXPECT_EQ(Decode(" Zm9v\tYm\x01" "Fy\xC3\xA1 "), Bytes("foobar"));
}

TEST(Base64, MalformedTextDecodesAsFarAsItsValidCharactersGo) {
  EXPECT_EQ(Decode("Zm9vYg"), Bytes("foob"));       // padding missing
  EXPECT_EQ(Decode("Zm9vY"), Bytes("foo"));         // a lone sextet holds no byte
  EXPECT_EQ(Decode("!!!\r\n"), Bytes(""));
}

TEST(Base64, EqualsSignsAreSkippedLikeAnyOtherCharacterOutsideTheAlphabet) {
  const struct {
    const char* text;
    const char* clear;
  } cases[] = {
      {"Zm9v=YmFy", "foobar"},
      {"Zm9v\r\n=\r\nYmFy==", "foobar"},
      {"Zm9v==\r\nYmFy", "foobar"},
      {"=Zm8=", "fo"},
      {"Zm8=\r\n", "fo"},
      {"Zg==\r\n\r\n", "f"},
      {"====", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text), Bytes(c.clear)) << c.text;
  // Inside a group the sextets simply join: "Zg==Zm9v" reads as "ZgZm9v".
  EXPECT_EQ(Decode("Zg==Zm9v"), Decode("ZgZm9v"));
  EXPECT_EQ(Decode("Zg==Zm9v").size(), 4u);
}

}  // namespace
}  // namespace kv::base64
