/*
 * Holds the one shared timings instance, made on the first call to Timings().
 */
#include "BootstrapTimings.h"

namespace kv::bootstrap {

TBootstrapTimings& Timings() {
  static TBootstrapTimings timings;
  return timings;
}

}  // namespace kv::bootstrap
