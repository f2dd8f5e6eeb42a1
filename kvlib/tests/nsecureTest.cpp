/*
 * Checks the password and text protection routines against vectors from a separate reference
 * script, and pins down their lengths, Base64 lines and errors. The password form keeps the
 * input's length, with a tail after the last whole block that does not depend on the key. The text
 * form grows to whole blocks. Both refuse empty input.
 */
#include "nsecure.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Base64.h"
#include "kvBaseNoDbStreamNByteFuncs.h"

namespace kv::kvlib {
namespace {

// Key text and password as 8-bit code page 1250 bytes ("ő", "ó", "ö", "ú", "é").
const std::string kRawKey = "Kulcs-\xF5-2025";
const std::string kRawPassword =
    "proxy-kulcs=Jelsz\xF3!123-\xF6t-perc-m\xFAlva-\xE9s-m\xE9g-egy-kicsit-tov\xE1" "bb";

TEST(ByteConversion, CopiesTheBytesAndRefusesAnEmptyText) {
  // The text holds an embedded null and a high byte, and both must be copied as plain bytes.
  const std::string text("a\0\xF5", 3);
  const TBytes bytes = ConvertStrTOByte2(text);
  EXPECT_EQ(bytes, (TBytes{'a', 0, 0xF5}));
  EXPECT_EQ(ConvertByteToStr2(bytes), text);
  EXPECT_EQ(ConvertByteToStr2({}), "");
  // Only an empty text is refused, with out_of_range; an empty byte array converts back to ""
  // without error.
  EXPECT_THROW(ConvertStrTOByte2(""), std::out_of_range);
}

TEST(PasswordProtection, MatchesTheIndependentlyComputedVector) {
  // python3 kvlib/tests/nsecureReference.py ("password vector"): key text from
  // hashlib MD5 of the UTF-8 key with and without the salt, AES key from hashlib
  // SHA-256, whole blocks by `openssl enc -aes-256-cbc -nopad -iv 00..00 -K <key>`,
  // the 13-byte tail XORed with the pad from position 48.
  const std::string expected =
      "4rLpyzImpd2iW5STn+5J4DEKG388w6amxQM395sp3qD7vjC7p00NQNaGPIyv1iKlJIy0j6xe5qNJ\r\nQ6Xi1w==";
  // 61 bytes are three whole 16-byte blocks (48 bytes) plus a 13-byte tail, the split the vector
  // is computed for.
  ASSERT_EQ(kRawPassword.size(), 61u);
  EXPECT_EQ(nGetPasswordHardEncoded(kRawKey, kRawPassword), expected);
  // Decoding the vector must give back the exact raw bytes.
  EXPECT_EQ(nGetPassWordHardDecoded(kRawKey, expected), kRawPassword);
}

TEST(TextProtection, MatchesTheIndependentlyComputedVector) {
  // python3 kvlib/tests/nsecureReference.py ("text vector"): the character table
  // and the salted MD5 as key text, `openssl enc -aes-256-cbc` with PKCS #7 padding.
  EXPECT_EQ(nGetTextHardEncoded(kRawKey, "titkos \xE9rt\xE9k"), "CT8wG0UvJxUP43Z19utQfA==");
}

TEST(PasswordProtection, TheBase64FormWrapsAt76CharactersAndKeepsTheLength) {
  // Base64 of n bytes takes 4 * ceil(n / 3) characters, with CRLF after each full 76. So 1 byte
  // gives 4 characters, 57 bytes give exactly 76 plus CRLF = 78, and 58 bytes give 80 plus one
  // CRLF = 82.
  const struct {
    std::size_t bytes;
    std::size_t textLength;
    bool endsWithCrLf;
  } cases[] = {{1, 4, false}, {57, 78, true}, {58, 82, false}};
  for (const auto& c : cases) {
    const std::string clear(c.bytes, 'p');
    const std::string coded = nGetPasswordHardEncoded(kRawKey, clear);
    EXPECT_EQ(coded.size(), c.textLength) << c.bytes;
    EXPECT_EQ(coded.ends_with("\r\n"), c.endsWithCrLf) << c.bytes;
    // The decoded length equals the clear length, so no padding is added even for 57 or 58 bytes,
    // which are not whole blocks.
    EXPECT_EQ(base64::Decode(coded).size(), c.bytes);
    EXPECT_EQ(nGetPassWordHardDecoded(kRawKey, coded), clear);
  }
  // One byte encodes to a single group that ends in two padding signs.
  EXPECT_TRUE(nGetPasswordHardEncoded(kRawKey, "x").ends_with("=="));
  const std::string two = nGetPasswordHardEncoded(kRawKey, std::string(58, 'p'));
  EXPECT_EQ(two.substr(76, 2), "\r\n");
  EXPECT_TRUE(two.ends_with("=="));
}

TEST(PasswordProtection, DecodingIgnoresRemovedOrExtraLineBreaks) {
  const std::string coded = nGetPasswordHardEncoded(kRawKey, kRawPassword);
  std::string flat;
  for (char c : coded)
    if (c != '\r' && c != '\n') flat += c;
  // The text must still decode with every line break removed.
  EXPECT_EQ(nGetPassWordHardDecoded(kRawKey, flat), kRawPassword);
  std::string spread;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    spread += flat[i];
    if (i % 10 == 9) spread += "\r\n";
  }
  // Breaks after every ten characters, a leading CRLF and a trailing lone LF must all be ignored.
  EXPECT_EQ(nGetPassWordHardDecoded(kRawKey, "\r\n" + spread + "\n"), kRawPassword);
}

TEST(PasswordProtection, IsDeterministicAndTheTailDoesNotDependOnTheKey) {
  // The output depends only on the key and the text, so encoding twice gives the same result.
  EXPECT_EQ(nGetPasswordHardEncoded(kRawKey, kRawPassword), nGetPasswordHardEncoded(kRawKey, kRawPassword));
  const TBytes a = base64::Decode(nGetPasswordHardEncoded(kRawKey, kRawPassword));
  const TBytes b = base64::Decode(nGetPasswordHardEncoded("other key", kRawPassword));
  ASSERT_EQ(a.size(), 61u);
  ASSERT_EQ(b.size(), 61u);
  EXPECT_NE(TBytes(a.begin(), a.begin() + 48), TBytes(b.begin(), b.begin() + 48));
  // Only the first 48 bytes, the whole blocks, change with the key. Bytes 48 to 60 are equal for
  // both keys, so the tail comes from the pad alone.
  EXPECT_EQ(TBytes(a.begin() + 48, a.end()), TBytes(b.begin() + 48, b.end()));
}

TEST(PasswordProtection, AWrongKeyGivesAWrongTextOfTheSameLengthWithoutError) {
  const std::string coded = nGetPasswordHardEncoded(kRawKey, kRawPassword);
  // This key differs from kRawKey in a single letter. Decoding must still succeed, with the right
  // length and the wrong bytes.
  const std::string wrong = nGetPassWordHardDecoded("Kulcs-o-2025", coded);
  EXPECT_EQ(wrong.size(), kRawPassword.size());
  EXPECT_NE(wrong, kRawPassword);
  // Empty input, and input holding only a line break and characters outside Base64, give "" rather
  // than an error.
  EXPECT_EQ(nGetPassWordHardDecoded(kRawKey, ""), "");
  EXPECT_EQ(nGetPassWordHardDecoded(kRawKey, "\r\n!!"), "");
}

TEST(Protection, AnEmptyTextIsRefused) {
  EXPECT_THROW(nGetPasswordHardEncoded(kRawKey, ""), std::out_of_range);
  EXPECT_THROW(nGetTextHardEncoded(kRawKey, ""), std::out_of_range);
}

TEST(TextProtection, PadsToWholeBlocksPlusOne) {
  // PKCS #7 always adds 1 to 16 bytes: 1 and 15 become 16, 16 and 17 become 32, and 40 becomes 48.
  for (std::size_t m : {1u, 15u, 16u, 17u, 40u})
    EXPECT_EQ(base64::Decode(nGetTextHardEncoded(kRawKey, std::string(m, 't'))).size(), 16 * (m / 16 + 1)) << m;
}

}  // namespace
}  // namespace kv::kvlib
