/*
 * Checks TkvMD5Hash against known digests of texts, streams and files, and the readings it offers
 * of its last digest: upper-case hex, integer prefixes of several widths, and nothing before any
 * digest. One object is reused across inputs, so each getHash replaces the stored digest. A file
 * that cannot be opened throws a Hungarian message and leaves the earlier digest in place.
 */
#include "kvMd5Hash.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "KvBaseTestSupport.h"
#include "SystemErrors.h"

namespace kv::kvlib {
namespace {

using testing::ScratchFolder;
using testing::writeBytes;

TEST(Md5, MatchesTheRfc1321TestSuite) {
  const struct {
    const char* text;
    const char* hex;
  } suite[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  TkvMD5Hash md5;
  for (const auto& c : suite) {
    // getHash both returns the sixteen digest bytes and stores them, and asHex and asString read
    // back that stored copy.
    const TIdBytes digest = md5.getHash(std::string_view(c.text));
    EXPECT_EQ(digest.size(), 16u);
    EXPECT_EQ(md5.asHex(), c.hex) << c.text;
    EXPECT_EQ(md5.asString(), c.hex) << c.text;
    std::istringstream stream(c.text);
    // The stream overload must give the same digest as the text one for the same bytes.
    md5.getHash(stream);
    EXPECT_EQ(md5.asHex(), c.hex) << c.text;
  }
}

TEST(Md5, IntegerReadingsAreLittleEndianPrefixesOfTheDigest) {
  TkvMD5Hash md5;
  md5.getHash(std::string_view("abc"));  // 90 01 50 98 3C D2 4F B0 ...
  // The first two bytes, 90 01, read little-endian as 0x0190, which is 400 as an integer.
  EXPECT_EQ(md5.asWord(), 0x0190);
  EXPECT_EQ(md5.asInteger(), 400);
  EXPECT_EQ(md5.asLongWord(), 0x98500190u);
  // Read as signed, 0x98500190 is 2555380112 minus 2^32, which is -1739587184.
  EXPECT_EQ(md5.asLongInt(), -1739587184);
  EXPECT_EQ(md5.asInt64(), static_cast<std::int64_t>(0xB04FD23C98500190ULL));
}

// Before any getHash every reading is empty or zero.
TEST(Md5, NothingToReadBeforeTheFirstDigest) {
  TkvMD5Hash md5;
  EXPECT_EQ(md5.asHex(), "");
  EXPECT_EQ(md5.asString(), "");
  EXPECT_EQ(md5.asWord(), 0);
  EXPECT_EQ(md5.asInteger(), 0);
  EXPECT_EQ(md5.asLongInt(), 0);
  EXPECT_EQ(md5.asLongWord(), 0u);
  EXPECT_EQ(md5.asInt64(), 0);
}

// Each UTF-16 unit outside seven-bit ASCII is hashed as "?", so the four-byte emoji counts as two
// of them.
TEST(Md5, TextIsTakenAsSevenBitAscii) {
  TkvMD5Hash md5;
  md5.getHash(std::string_view("caf\xC3\xA9"));  // café
  const std::string accented = md5.asHex();
  md5.getHash(std::string_view("caf?"));
  EXPECT_EQ(accented, md5.asHex());
  md5.getHash(std::string_view("\xF0\x9F\x98\x80"));  // two UTF-16 code units
  const std::string surrogates = md5.asHex();
  md5.getHash(std::string_view("??"));
  EXPECT_EQ(surrogates, md5.asHex());
}

// Only the bytes left after the read position are hashed, so skipping the "x" gives the digest of
// "abc".
TEST(Md5, StreamIsDigestedFromItsCurrentPosition) {
  TkvMD5Hash md5;
  std::istringstream stream("xabc");
  stream.get();
  md5.getHash(stream);
  EXPECT_EQ(md5.asHex(), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5, FilesAreDigestedWhole) {
  ScratchFolder dir;
  writeBytes(dir / "empty.bin", "");
  writeBytes(dir / "million.bin", std::string(1000000, 'a'));
  TkvMD5Hash md5;
  EXPECT_EQ(md5.getHashForFile(dir / "empty.bin").size(), 16u);
  EXPECT_EQ(md5.asString(), "D41D8CD98F00B204E9800998ECF8427E");
  md5.getHashForFile(dir / "million.bin");
  EXPECT_EQ(md5.asString(), "7707D6AE4E027C70EEA2A935C2296F21");
}

// The message carries the missing path and the system's words for error code 2, and the digest of
// "abc" survives the throw.
TEST(Md5, UnopenableFileThrowsAndKeepsTheLastDigest) {
  ScratchFolder dir;
  TkvMD5Hash md5;
  md5.getHash(std::string_view("abc"));
  const std::string missing = dir / "missing.zip";
  try {
    md5.getHashForFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // In Hungarian, with the system's words for a missing file (code 2 on
    // Windows and in the C library alike).
    EXPECT_EQ(std::string(e.what()),
              "Az MD5 ellen\xC5\x91rz\xC5\x91\xC3\xB6sszeg nem sz\xC3\xA1molhat\xC3\xB3, a f\xC3\xA1jl nem nyithat\xC3\xB3 meg: " +
                  missing + " (" + sys::ErrorWords(2) + ")");
  }
  EXPECT_EQ(md5.asHex(), "900150983CD24FB0D6963F7D28E17F72");
}

#ifdef _WIN32
// A file another handle holds against reading also throws, and since nothing was hashed before,
// the digest stays empty.
TEST(Md5, FileLockedAgainstReadingThrows) {
  ScratchFolder dir;
  writeBytes(dir / "package.zip", "PK");
  testing::HeldFile held(dir / "package.zip", false);
  ASSERT_TRUE(held.held());
  TkvMD5Hash md5;
  EXPECT_THROW(md5.getHashForFile(dir / "package.zip"), std::runtime_error);
  EXPECT_EQ(md5.asHex(), "");
}
#endif

// getHash and asHex are reached through the TkvHash base, so they work through a pointer to it.
TEST(Md5, WorksThroughTheBaseClass) {
  std::unique_ptr<TkvHash> hash = std::make_unique<TkvMD5Hash>();
  hash->getHash(std::string_view("a"));
  EXPECT_EQ(hash->asHex(), "0CC175B9C0F1B6A831C399E269772661");
}

}  // namespace
}  // namespace kv::kvlib
