// The proxy settings file: its exact bytes, the lenient reading and the
// message of a failed installer-list request.
#include <gtest/gtest.h>

#include <cerrno>

#include "FakeBootstrap.h"
#include "ProxySettingsFile.h"
#include "SystemErrors.h"
#include "httpfuncs2Texts.h"
#include "kvBaseNoDbStringFuncs.h"
#include "nsecure.h"

namespace kv::bootstrap {
namespace {

using testing::TempDir;

// Every field is set away from its default, so each file line shows a value. The short password
// "ab" gives a protected text without a line break.
kvlib::THttpCommonSettings Sample() {
  kvlib::THttpCommonSettings s;
  s.proxyServerEnable = true;
  s.basicAuthentication = true;
  s.proxyServerAddress = "proxy.ceg.hu";
  s.proxyPort = 3128;
  s.proxyUserName = "kovacs";
  s.proxyPassword = "ab";
  return s;
}

// Splits only on CR LF and drops the separators. Text ending in CR LF yields no empty last line. A
// final piece without CR LF is kept with a "<no CR LF>" marker, so a missing last line break fails
// the line comparisons visibly. Empty text yields no lines.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find("\r\n", i);
    if (end == std::string::npos) {
      lines.push_back(text.substr(i) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(i, end - i));
    i = end + 2;
  }
  return lines;
}

// Only the program file's own extension is replaced. The dot in the folder "a.b" is left alone,
// and a name without an extension just gets ".proxysettings" appended.
TEST(ProxySettingsFileTest, FileNameReplacesTheProgramsExtension) {
  EXPECT_EQ(getProxySettingsFn("C:\\Temp\\installKelvora.exe"), "C:\\Temp\\installKelvora.proxysettings");
  EXPECT_EQ(getProxySettingsFn("C:\\a.b\\setup"), "C:\\a.b\\setup.proxysettings");
}

// After the UTF-8 BOM come eight lines. The flags are written as quoted strings and the port as a
// bare number. Every field line but the password ends in ", ". The protected password is 44
// characters: 32 bytes make 11 groups of 3 (the last one partial), and each group gives 4 Base64
// characters.
TEST(ProxySettingsFileTest, FileHoldsEightCrLfLinesWithTheProtectedPasswordAfterABom) {
  const std::string text = proxySettingsFileText(Sample());
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  const auto lines = SplitCrLf(text.substr(3));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "{");
  EXPECT_EQ(lines[1], "\"proxyServerEnable\": \"true\", ");
  EXPECT_EQ(lines[2], "\"basicAuthentication\": \"true\", ");
  EXPECT_EQ(lines[3], "\"proxyServerAddress\": \"proxy.ceg.hu\", ");
  EXPECT_EQ(lines[4], "\"proxyPort\": 3128, ");
  EXPECT_EQ(lines[5], "\"proxyUserName\": \"kovacs\", ");
  const std::string prefix = "\"proxyPassword\": \"";
  ASSERT_EQ(lines[6].substr(0, prefix.size()), prefix);
  // Takes the text between the prefix and the closing quote, the last character of the line.
  const std::string prot = lines[6].substr(prefix.size(), lines[6].size() - prefix.size() - 1);
  EXPECT_EQ(prot.size(), 44u);  // Base64 of 30 + 2 bytes, no line break
  EXPECT_EQ(prot, protectProxyPassword("ab"));
  EXPECT_EQ(lines[7], "}");
}

// The backslash and the quotes in the user name must be written with JSON escapes. The long
// password makes the protected Base64 wrap, and the wrap's CR LF is written escaped inside the
// string. The BOM is cut before reading back.
TEST(ProxySettingsFileTest, WrittenFileReadsBackTheSameSettings) {
  auto s = Sample();
  s.basicAuthentication = false;
  s.proxyUserName = "dom\\user \"x\"";
  s.proxyPassword = "árvíztűrő tükörfúrógép 1234567890";  // long enough for a wrapped Base64 text
  const std::string text = proxySettingsFileText(s);
  EXPECT_NE(text.find("\"dom\\\\user \\\"x\\\"\""), std::string::npos);
  EXPECT_NE(text.find("\\r\\n"), std::string::npos);  // the protected text's line break, escaped
  kvlib::THttpCommonSettings back;
  readProxySettingsText(text.substr(3), back);
  EXPECT_TRUE(back.proxyServerEnable);
  EXPECT_FALSE(back.basicAuthentication);
  EXPECT_EQ(back.proxyServerAddress, s.proxyServerAddress);
  EXPECT_EQ(back.proxyPort, 3128);
  EXPECT_EQ(back.proxyUserName, s.proxyUserName);
  EXPECT_EQ(back.proxyPassword, s.proxyPassword);
}

// Every character that the system's ANSI code page holds above ASCII.
std::string upperHalfOfTheSystemCodePage() {
  // Converts every byte from 0x80 to 0xFF through the system ANSI code page into UTF-8.
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
  const std::string text = kvlib::systemAnsiToUtf8(bytes);
  // Bytes the code page leaves undefined come back as U+FFFD or a control
  // character; they are no password characters.
  std::string clean;
  const std::string replacement = "\xEF\xBF\xBD";
  // EF BF BD is U+FFFD and is skipped. C2 followed by a byte below 0xA0 encodes U+0080 to U+009F,
  // the C1 controls, and is skipped too. Every other byte is copied, so multibyte characters stay
  // whole.
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, replacement.size(), replacement) == 0) {
      i += replacement.size();
    } else if (text.compare(i, 1, "\xC2") == 0 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      i += 2;
    } else {
      clean.push_back(text[i++]);
    }
  }
  return clean;
}

// The password is kept in the system's code page, whichever that is; a
// second run of this test under another code page is registered beside the
// test program.
TEST(ProxySettingsFileTest, EveryCharacterOfTheSystemCodePageComesBackFromTheFile) {
  // More than 100 usable characters are required, so a code page with few characters above ASCII
  // fails here instead of testing too little.
  const std::string password = upperHalfOfTheSystemCodePage();
  ASSERT_GT(password.size(), 100u);
  TempDir dir;
  const std::string fn = dir.path() + "installKelvora.proxysettings";
  std::string noLog;
  testing::FakeUi ui(noLog);
  auto s = Sample();
  s.proxyPassword = password;
  // Save and load both go through the file. An empty ui.entries shows that neither step logged
  // anything.
  ASSERT_TRUE(saveProxySettingsFile(fn, s, ui));
  kvlib::THttpCommonSettings back;
  loadProxySettingsFile(fn, back, ui);
  EXPECT_EQ(back.proxyPassword, password);
  EXPECT_TRUE(ui.entries.empty());
}

// The protected text holds the password's UTF-8 bytes, so characters outside
// the system code page survive; a file written with the code page's bytes
// still reads the same.
TEST(ProxySettingsFileTest, AnyPasswordCharacterSurvivesAndOldFilesReadTheSame) {
  // These passwords include characters that no single-byte code page holds. The protected text
  // must decode to the key, "=", and the password as UTF-8.
  for (const std::string password : {"pw-жx€", "árvíztűrő tükörfúrógép", "ab", "中文 😀"}) {
    auto s = Sample();
    s.proxyPassword = password;
    kvlib::THttpCommonSettings back;
    readProxySettingsText(proxySettingsFileText(s).substr(3), back);
    EXPECT_EQ(back.proxyPassword, password);
    EXPECT_EQ(kvlib::nGetPassWordHardDecoded(constProxySettingsEncryptionKey, protectProxyPassword(password)),
              std::string(constProxySettingsEncryptionKey) + "=" + password);
  }
  // An old file protected the key, "=", and the password converted to the system code page.
  // unprotectProxyPassword must still give back the UTF-8 password.
  for (const std::string password : {"árvíztűrő tükörfúrógép", "jelszó", "ab"}) {
    const std::string oldText = kvlib::nGetPasswordHardEncoded(
        constProxySettingsEncryptionKey,
        std::string(constProxySettingsEncryptionKey) + "=" + kvlib::utf8ToSystemAnsi(password));
    EXPECT_EQ(unprotectProxyPassword(oldText), password);
  }
}

// 40 characters make the protected text long enough to wrap. The loop turns each four-character
// escaped \r\n into a real CR LF: i += 3 plus the loop's ++i skips all four characters.
TEST(ProxySettingsFileTest, RawLineBreaksInsideThePasswordStringReadTheSame) {
  auto s = Sample();
  s.proxyPassword = std::string(40, 'x');
  std::string text = proxySettingsFileText(s);
  // Another writer kept the Base64 line breaks raw, as separate lines.
  std::string raw;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "\\r\\n") == 0) {
      raw += "\r\n";
      i += 3;
    } else {
      raw.push_back(text[i]);
    }
  }
  TempDir dir;
  const std::string fn = dir.path() + "installKelvora.proxysettings";
  testing::writeFile(fn, raw);
  std::string noLog;
  testing::FakeUi ui(noLog);
  kvlib::THttpCommonSettings back;
  loadProxySettingsFile(fn, back, ui);
  EXPECT_EQ(back.proxyPassword, s.proxyPassword);
  EXPECT_TRUE(ui.entries.empty());
}

// Every case clears the user name and the password, even when the text cannot be used. A flag
// written as " true " with blanks counts as true, as does a bare JSON true, but "igen" does not.
// An address that is no string gives "". A port written as a string, or too large for an int,
// leaves the earlier 77 in place.
TEST(ProxySettingsFileTest, LenientReadingFallsBackToDefaults) {
  struct Case {
    const char* text;
    bool enable;
    std::string address;
    int port;
  };
  const Case cases[] = {
      {"nem json", false, "", 77},
      {"", false, "", 77},
      {"{}", false, "", 77},
      {R"({"proxyServerEnable":" true ","proxyServerAddress":"h","proxyPort":8000})", true, "h", 8000},
      {R"({"proxyServerEnable":"igen","proxyServerAddress":5,"proxyPort":"8000"})", false, "", 77},
      {R"({"proxyServerEnable":true,"proxyPort":99999999999})", true, "", 77},
  };
  // A file nested deeper than any settings file is read as no file.
  const std::string deep = R"({"proxyServerEnable":"true","proxyPort":8000,"x":)" + std::string(20000, '[') +
                           std::string(20000, ']') + "}";
  {
    // 20000 levels of nesting make the whole text count as no file. So the enable flag and the
    // port that come before the nesting are not taken either.
    kvlib::THttpCommonSettings s;
    s.proxyPort = 77;
    readProxySettingsText(deep, s);
    EXPECT_FALSE(s.proxyServerEnable);
    EXPECT_EQ(s.proxyPort, 77);
  }
  for (const auto& c : cases) {
    kvlib::THttpCommonSettings s;
    s.proxyPort = 77;
    s.proxyUserName = "old";
    s.proxyPassword = "old";
    readProxySettingsText(c.text, s);
    EXPECT_EQ(s.proxyServerEnable, c.enable) << c.text;
    EXPECT_EQ(s.proxyServerAddress, c.address) << c.text;
    EXPECT_EQ(s.proxyPort, c.port) << c.text;
    EXPECT_EQ(s.proxyUserName, "") << c.text;
    EXPECT_EQ(s.proxyPassword, "") << c.text;
  }
}

// A BOM followed by a JSON array is no object. The port keeps its value 5, the log gets a line
// prefixed with the function and file name, and the memo gets exactly one entry.
TEST(ProxySettingsFileTest, AValueThatIsNoObjectIsLoggedAndKeepsTheProgramGoing) {
  TempDir dir;
  const std::string fn = dir.path() + "x.proxysettings";
  testing::writeFile(fn, "\xEF\xBB\xBF[1,2]\r\n");
  std::string noLog;
  testing::FakeUi ui(noLog);
  kvlib::THttpCommonSettings s;
  s.proxyPort = 5;
  loadProxySettingsFile(fn, s, ui);
  EXPECT_EQ(s.proxyPort, 5);
  EXPECT_TRUE(ui.logged("loadProxySettings > " + fn + " > "));
  ASSERT_EQ(ui.memo.size(), 1u);
}

// A missing file leaves the settings at their defaults and logs nothing. The file is then
// pre-filled with a longer text, so an exact byte match proves the save truncates. A save into a
// missing folder returns false and logs the system's words for the error.
TEST(ProxySettingsFileTest, MissingFileChangesNothingAndSaveWritesTheExactBytes) {
  TempDir dir;
  const std::string fn = dir.path() + "x.proxysettings";
  std::string noLog;
  testing::FakeUi ui(noLog);
  kvlib::THttpCommonSettings s;
  loadProxySettingsFile(fn, s, ui);
  EXPECT_EQ(s.proxyPort, 0);
  EXPECT_TRUE(ui.entries.empty());
  testing::writeFile(fn, "régi tartalom, hosszabb mint az új fájl ......................................................"
                         "..............................................................................................");
  ASSERT_TRUE(saveProxySettingsFile(fn, Sample(), ui));
  EXPECT_EQ(testing::readFile(fn), proxySettingsFileText(Sample()));
  EXPECT_FALSE(saveProxySettingsFile(dir.path() + "nincs\\ilyen\\x.proxysettings", Sample(), ui));
  // Why, in the system's words for a missing folder.
#ifdef _WIN32
  const unsigned long noSuchFolder = 3;  // ERROR_PATH_NOT_FOUND
#else
  // ENOENT stands for the missing folder where the Windows error code does not apply.
  const unsigned long noSuchFolder = ENOENT;
#endif
  EXPECT_TRUE(ui.logged("saveProxySettings > " + dir.path() + "nincs\\ilyen\\x.proxysettings > a f\xC3\xA1jl nem nyithat\xC3\xB3 meg \xC3\xADr\xC3\xA1sra (" +
                        sys::ErrorWords(noSuchFolder) + ")"));
}

// A duration of 4 seconds adds no note but 5 seconds does, and an error text of only blanks and
// line breaks adds nothing. The error is cut by characters, not bytes: 499 'e' plus "éz" is 501
// characters, so the first 500 end at "é", which is two bytes in UTF-8. Exactly 500 characters are
// kept whole, with the uncut wording.
TEST(ProxySettingsFileTest, ErrorMessageAddsDurationAndCutsLongErrorTexts) {
  const std::string base =
      "Kommunikációs hiba a Kelvora szerverrel.\r\nEllenőrizze az alábbiakat:\r\n   - az internetkapcsolatát\r\n"
      "   - a tűzfal beállításait (a 80-as portot kell engedélyezni a h.hu szerver irányába)\r\n"
      "   - a proxy beállításait";
  EXPECT_EQ(internetErrorMessageText("h.hu", 4, " \r\n "), base);
  EXPECT_EQ(internetErrorMessageText("h.hu", 5, "\r\nTimeout"),
            base + "\r\n\r\nA kommunikáció időtartama: 5 másodperc volt, ami időtúllépési problémára utalhat."
                   "\r\n\r\nA kommunikáció során kapott hibaüzenet: \r\nTimeout");
  const std::string longError = std::string(499, 'e') + "éz";
  EXPECT_EQ(internetErrorMessageText("h.hu", 0, longError),
            base + "\r\n\r\nA kommunikáció során kapott hibaüzenet első 500 karaktere: \r\n" + std::string(499, 'e') +
                "é");
  const std::string exact = std::string(500, 'e');
  EXPECT_EQ(internetErrorMessageText("h.hu", 0, exact),
            base + "\r\n\r\nA kommunikáció során kapott hibaüzenet: \r\n" + exact);
}

}  // namespace
}  // namespace kv::bootstrap
