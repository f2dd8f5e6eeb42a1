/*
 * Windows answers for SystemErrors.h: GetLastError's code, worded by Win32Text's ErrorText.
 */
#include <windows.h>

#include "SystemErrors.h"
#include "Win32Text.h"

namespace kv::sys {

unsigned long LastError() { return GetLastError(); }

std::string ErrorWords(unsigned long code) { return win::ErrorText(code); }

}  // namespace kv::sys
