// The Windows calls under the base library's text routines, each passed on
// as the system answers it; what the answers mean is decided above them.
#include <windows.h>
#include <objbase.h>

#include <algorithm>

#include "Win32Text.h"
#include "kvBaseNoDbTextSystem.h"

namespace kv::kvlib {

namespace {

// Copies the text one code unit at a time; with Windows' 16-bit wchar_t, the UTF-16 text passes
// through unchanged.
std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

class WinTextCalls final : public TextSystemCalls {
 public:
  bool NewGuid(Guid& guid) override {
    GUID made;
    if (FAILED(CoCreateGuid(&made))) return false;
    guid.data1 = made.Data1;
    guid.data2 = made.Data2;
    guid.data3 = made.Data3;
    // Data4 is eight bytes, matching the portable Guid's data4.
    std::copy(std::begin(made.Data4), std::end(made.Data4), guid.data4);
    return true;
  }

  std::string CommandLine() override { return win::Narrow(GetCommandLineW()); }

  unsigned AnsiCodePage() override { return GetACP(); }

  // Makes two calls: the first, with no buffer, returns the byte count needed, and the second
  // fills a buffer of that size. Empty input or a refused conversion gives a count of 0 and empty
  // output.
  std::string FromUtf16(unsigned codePage, bool noBestFit, std::u16string_view text) override {
    const std::wstring in = wide(text);
    const DWORD flags = noBestFit ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = static_cast<int>(in.size());
    const int n = WideCharToMultiByte(codePage, flags, in.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    const int written = WideCharToMultiByte(codePage, flags, in.data(), size, out.data(), n, nullptr, nullptr);
    // If the second call fails, the result is empty rather than n null bytes.
    out.resize(static_cast<size_t>(written > 0 ? written : 0));
    return out;
  }

  std::u16string ToUtf16(unsigned codePage, std::string_view bytes) override {
    const int size = static_cast<int>(bytes.size());
    // Uses the same two-call sizing as FromUtf16, counting wide characters instead of bytes.
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), n);
    out.resize(static_cast<size_t>(written > 0 ? written : 0));
    return std::u16string(out.begin(), out.end());
  }

  std::u16string TimeSeparator() override {
    wchar_t separator[8] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 8);
    // The returned count includes the terminator, so ":" comes back as 2 and yields one character;
    // 0 (failure) or 1 (empty) yields empty text.
    return n > 1 ? std::u16string(separator, separator + n - 1) : std::u16string();
  }
};

}  // namespace

TextSystemCalls& SystemTextCalls() {
  // One instance serves the whole process and is created on first use.
  static WinTextCalls calls;
  return calls;
}

}  // namespace kv::kvlib
