#include "RunState.h"

namespace kv::installer {

// A function-local static, created on the first call and shared by every caller afterwards.
RunState& Run() {
  static RunState state;
  return state;
}

}  // namespace kv::installer
