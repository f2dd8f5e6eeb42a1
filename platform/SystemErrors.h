// The system's own words for a failed call, for code that builds without the
// Windows API too: the error code of the thread's last failed system call and
// its text. On Windows they are GetLastError and FormatMessage (the text of
// Win32Text's ErrorText); the native build answers errno and the C library's
// words, so the same code runs under the sanitizers.
#pragma once

#include <string>

namespace kv::sys {

// The code of this thread's last failed system call (0: none was recorded).
unsigned long LastError();

// The system's words for such a code, without a trailing line end.
std::string ErrorWords(unsigned long code);

}  // namespace kv::sys
