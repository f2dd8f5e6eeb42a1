// The system's calls the base library's text routines (kvBaseNoDbStringFuncs)
// are made of, behind one small interface: a new GUID, the process's command
// line, the ANSI code page and the conversions into and out of a code page,
// and the user's time separator. What the routines make of the answers (a
// GUID's text form, the arguments, whether a letter the code page lacks may
// become a look-alike, which separator a log stamp takes) is portable and the
// same in both builds; tests hand it a table of answers. The Windows calls
// are in kvBaseNoDbTextSystemWin.cpp; the native build takes the host's
// stand-ins from kvBaseNoDbTextSystemHost.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::kvlib {

// A GUID as the system makes it.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
};

// The code page whose every character has its bytes (UTF-8).
constexpr unsigned kCodePageUtf8 = 65001;

class TextSystemCalls {
 public:
  virtual ~TextSystemCalls() = default;
  // A new GUID; false when the system could not make one.
  virtual bool NewGuid(Guid& guid) = 0;
  // The command line the process was started with, in UTF-8.
  virtual std::string CommandLine() = 0;
  // The system's ANSI code page.
  virtual unsigned AnsiCodePage() = 0;
  // The text in the code page's bytes. `noBestFit`: a character the page
  // lacks becomes the page's default character, not a look-alike letter.
  // Empty when the system refuses the conversion.
  virtual std::string FromUtf16(unsigned codePage, bool noBestFit, std::u16string_view text) = 0;
  // The code page's bytes as text.
  virtual std::u16string ToUtf16(unsigned codePage, std::string_view bytes) = 0;
  // The user's time separator; empty when it cannot be read.
  virtual std::u16string TimeSeparator() = 0;
};

// The calls of this machine.
TextSystemCalls& SystemTextCalls();

}  // namespace kv::kvlib
