/*
 * Builds the run locks' kernel object names and the texts shown while a run waits or after it
 * gives up. The wait periods live in one mutable RunLockTimings, which is read from the
 * environment once, on first use.
 */
#include "RunLock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "PathIdentity.h"
#include "TextEncoding.h"

namespace kv::installer {

namespace {

// A short, fixed-length name for any text: kernel object names are limited
// and take no "\".
std::string Digest(const std::string& text) {
  // Runs a 64-bit multiply-xor hash over the text's bytes and prints it as 16 lowercase hex
  // digits, so equal texts always give equal names.
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

RunLockTimings InitialTimings() {
  RunLockTimings timings;
  if (const char* wait = std::getenv("KV_ENGINE_RUN_LOCK_WAIT_MS")) {
    const long value = std::strtol(wait, nullptr, 10);
    // strtol gives 0 for text that is not a number, so such a value, like a negative one, keeps
    // the ten-minute default. pollMs is never taken from the environment.
    if (value > 0) timings.unattendedWaitMs = static_cast<int>(value);
  }
  return timings;
}

}  // namespace

RunLockTimings& RunLockTiming() {
  // Built once, on the first call. The returned reference lets tests change the periods for every
  // later caller.
  static RunLockTimings timings = InitialTimings();
  return timings;
}

std::vector<std::string> RunLockNames(const std::string& applicationName, const std::string& logKey) {
  std::vector<std::string> names;
  const std::string application = text::Trim(applicationName);
  // The distinct prefixes keep an application name and a log key with equal text on separate
  // locks. Two blank inputs give no names at all.
  if (!application.empty()) names.push_back("KelvoraEngine.Application." + Digest(paths::UpperPathName(application)));
  if (!text::IsBlank(logKey)) names.push_back("KelvoraEngine.Log." + Digest(paths::UpperPathName(logKey)));
  return names;
}

std::string RunLockWaitText(const std::string& applicationName) {
  return "Ugyanennek az alkalmaz\xC3\xA1snak (" + applicationName +
         ") egy m\xC3\xA1sik telep\xC3\xADt\xC3\xA9se vagy elt\xC3\xA1vol\xC3\xADt\xC3\xA1sa fut.\r\n\r\n"
         "A telep\xC3\xADt\xC5\x91 megv\xC3\xA1rja, am\xC3\xADg az v\xC3\xA9get \xC3\xA9r, \xC3\xA9s "
         "ut\xC3\xA1na folytatja; a M\xC3\xA9gsem gombbal most kil\xC3\xA9phet.";
}

std::string RunLockTimedOutText(const std::string& applicationName, int waitedMs) {
  return "Ugyanennek az alkalmaz\xC3\xA1snak (" + applicationName +
         ") egy m\xC3\xA1sik telep\xC3\xADt\xC3\xA9se vagy elt\xC3\xA1vol\xC3\xADt\xC3\xA1sa fut, \xC3\xA9s " +
         std::to_string((waitedMs + 999) / 1000) +
         " m\xC3\xA1sodperc alatt sem \xC3\xA9rt v\xC3\xA9get; ez a fut\xC3\xA1s semmit sem v\xC3\xA1ltoztatott.";
}

std::string RunLockCancelledText(const std::string& applicationName) {
  return "Ugyanennek az alkalmaz\xC3\xA1snak (" + applicationName +
         ") egy m\xC3\xA1sik telep\xC3\xADt\xC3\xA9se vagy elt\xC3\xA1vol\xC3\xADt\xC3\xA1sa fut; a "
         "v\xC3\xA1rakoz\xC3\xA1st megszak\xC3\xADtotta, ez a fut\xC3\xA1s semmit sem v\xC3\xA1ltoztatott.";
}

}  // namespace kv::installer
