// UTF-8 <-> wide strings for the W functions, and the text of GetLastError.
#pragma once

#include <string>
#include <string_view>

namespace kv::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The system's message for a Win32 error code, without the trailing line end.
std::string ErrorText(unsigned long code);

}  // namespace kv::win
