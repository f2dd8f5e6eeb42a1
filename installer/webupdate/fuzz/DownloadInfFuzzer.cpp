// A download.inf as the update site serves it, before it may become the run's
// script: any bytes must get an answer (usable, or what is wrong) and never
// bring the engine down.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "WebUpdateRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto problem = kv::installer::WebScriptProblem(bytes)) {
    kv::installer::UnusableWebScriptReport("", *problem);
  }
  return 0;
}
