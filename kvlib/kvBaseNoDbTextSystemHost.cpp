// The host's stand-ins for the Windows calls under the base library's text
// routines, for the native build and its sanitizer runs: a random version-4
// GUID, the command line rebuilt from /proc (each argument quoted), no
// locale time separator, and code page 1250 as the ANSI code page (the one
// the test bed's Windows runs in).
#include <fstream>
#include <random>

#include "TextEncoding.h"
#include "kvBaseNoDbTextSystem.h"

namespace kv::kvlib {

namespace {

class HostTextCalls final : public TextSystemCalls {
 public:
  bool NewGuid(Guid& guid) override {
    try {
      std::random_device random;
      guid.data1 = random();
      guid.data2 = static_cast<std::uint16_t>(random());
      guid.data3 = static_cast<std::uint16_t>((random() & 0x0FFF) | 0x4000);
      for (auto& b : guid.data4) b = static_cast<std::uint8_t>(random());
      guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);
      return true;
    } catch (...) {
      return false;
    }
  }

  std::string CommandLine() override {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line, arg;
    while (std::getline(in, arg, '\0')) line += (line.empty() ? "\"" : " \"") + arg + "\"";
    return line;
  }

  unsigned AnsiCodePage() override { return 1250; }

  std::string FromUtf16(unsigned codePage, bool, std::u16string_view text) override {
    const std::string utf8 = text::Utf16ToUtf8(text);
    return codePage == kCodePageUtf8 ? utf8 : text::Utf8ToCp1250(utf8);
  }

  std::u16string ToUtf16(unsigned codePage, std::string_view bytes) override {
    return text::Utf8ToUtf16(codePage == kCodePageUtf8 ? std::string(bytes) : text::Cp1250ToUtf8(bytes));
  }

  std::u16string TimeSeparator() override { return {}; }
};

}  // namespace

TextSystemCalls& SystemTextCalls() {
  static HostTextCalls calls;
  return calls;
}

}  // namespace kv::kvlib
