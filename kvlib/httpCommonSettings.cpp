/*
 * Resets every setting to its default by assigning a freshly constructed value.
 */
#include "httpCommonSettings.h"

namespace kv::kvlib {

void THttpCommonSettings::clear() { *this = THttpCommonSettings{}; }

}  // namespace kv::kvlib
