// The native build's system errors: errno and the C library's words for it.
#include <cerrno>
#include <system_error>

#include "SystemErrors.h"

namespace kv::sys {

unsigned long LastError() { return static_cast<unsigned long>(errno); }

std::string ErrorWords(unsigned long code) { return std::generic_category().message(static_cast<int>(code)); }

}  // namespace kv::sys
