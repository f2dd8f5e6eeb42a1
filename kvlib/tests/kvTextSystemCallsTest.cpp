// The text routines' decisions over a table of the system's answers: the same
// code the programs run, whatever machine the test runs on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextEncoding.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvBaseNoDbTextSystem.h"

namespace kv::kvlib {
namespace {

// A machine told by tables. Its code page 1250 converts as the system's
// does: asked for a best fit, a letter the page lacks becomes a look-alike
// (õ becomes o, ŵ becomes w); else the page's default character "?". Asked
// for no best fit in UTF-8, it refuses (the system's invalid-flags error).
class TableTextCalls : public TextSystemCalls {
 public:
  bool guidMade = true;
  Guid guid;
  std::string commandLine;
  unsigned codePage = 1250;
  std::u16string timeSeparator;
  std::vector<bool> bestFitAsked;

  bool NewGuid(Guid& out) override {
    if (guidMade) out = guid;
    return guidMade;
  }
  std::string CommandLine() override { return commandLine; }
  unsigned AnsiCodePage() override { return codePage; }
  std::string FromUtf16(unsigned page, bool noBestFit, std::u16string_view text) override {
    bestFitAsked.push_back(!noBestFit);
    if (page == kCodePageUtf8) return noBestFit ? std::string() : text::Utf16ToUtf8(text);
    std::string out;
    for (const char16_t c : text) {
      const int byte = text::Cp1250ByteOf(c);
      if (byte >= 0) {
        out += static_cast<char>(byte);
      } else if (!noBestFit && (c == u'\u00F5' || c == u'\u0175')) {
        out += c == u'\u00F5' ? 'o' : 'w';
      } else {
        out += '?';
      }
    }
    return out;
  }
  std::u16string ToUtf16(unsigned page, std::string_view bytes) override {
    return text::Utf8ToUtf16(page == kCodePageUtf8 ? std::string(bytes) : text::Cp1250ToUtf8(bytes));
  }
  std::u16string TimeSeparator() override { return timeSeparator; }
};

TEST(Guid, TheSystemsGuidInItsBracedUpperCaseForm) {
  const struct {
    Guid guid;
    bool made;
    const char* text;
  } cases[] = {
      {{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}, true,
       "{0123ABCD-4567-89EF-0123-456789ABCDEF}"},
      {{0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 0x4}}, true, "{00000001-0002-0003-0000-000000000004}"},
      {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, true,
       "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
      {{}, false, ""},
  };
  for (const auto& c : cases) {
    TableTextCalls system;
    system.guid = c.guid;
    system.guidMade = c.made;
    EXPECT_EQ(getGuid(system), c.text);
  }
}

// A letter the code page lacks never turns into a look-alike: "õ" written
// as "o" would name another file, another password.
TEST(CodePage, LettersThePageLacksBecomeItsDefaultCharacter) {
  const struct {
    unsigned page;
    const char* text;
    std::string bytes;
  } cases[] = {
      {1250, "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p",
       "\xE1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p"},
      {1250, "pass\xC3\xB5\xC5\xB5", "pass??"},  // õ and ŵ: not in the page
      {1250, "\xE2\x82\xAC 5", "\x80 5"},
      {kCodePageUtf8, "pass\xC3\xB5\xC5\xB5", "pass\xC3\xB5\xC5\xB5"},  // UTF-8 has them all
      {1250, "", ""},
  };
  for (const auto& c : cases) {
    TableTextCalls system;
    system.codePage = c.page;
    EXPECT_EQ(utf8ToSystemAnsi(c.text, system), c.bytes) << c.text;
  }
}

TEST(CodePage, ThePagesBytesReadBackAsText) {
  TableTextCalls system;
  EXPECT_EQ(systemAnsiToUtf8("A k\xF6nyvt\xE1r nem \xFCres.", system), "A k\xC3\xB6nyvt\xC3\xA1r nem \xC3\xBCres.");
  EXPECT_EQ(systemAnsiToUtf8("", system), "");
  system.codePage = kCodePageUtf8;
  EXPECT_EQ(systemAnsiToUtf8("\xC3\xB5", system), "\xC3\xB5");
}

TEST(TimeSeparator, TheUsersWhenItIsOneAsciiCharacter) {
  const struct {
    std::u16string separator;
    char expected;
  } cases[] = {
      {u":", ':'},
      {u".", '.'},
      {u"", ':'},         // unreadable
      {u"\u066B", ':'},   // no byte of its own in the stamp
  };
  for (const auto& c : cases) {
    TableTextCalls system;
    system.timeSeparator = c.separator;
    EXPECT_EQ(localTimeSeparator(':', system), c.expected);
  }
}

TEST(CommandLine, TheArgumentsAreTheSystemsCommandLineSplit) {
  TableTextCalls system;
  system.commandLine = "\"C:\\Program Files\\Kelvora\\setup.exe\"  mode=INSTALLER_EXE_UPDATE \"DESTFOLDER=C:\\a b\"";
  EXPECT_EQ(appArguments(system),
            (TStrings{"C:\\Program Files\\Kelvora\\setup.exe", "mode=INSTALLER_EXE_UPDATE", "DESTFOLDER=C:\\a b"}));
}

}  // namespace
}  // namespace kv::kvlib
