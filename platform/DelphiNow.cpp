// The local clock of the portable build: the C runtime's local time, which
// is this system's own where no Windows API exists.
#include <chrono>
#include <ctime>

#include "DelphiFormat.h"

namespace kv::delphi {

DateTime NowLocal() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime out = 0;
  TryEncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ms)},
                    out);
  return out;
}

}  // namespace kv::delphi
