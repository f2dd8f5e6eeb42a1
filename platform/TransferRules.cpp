/*
 * Judges a transfer's answer against the caller's BodyLimits and builds the words for each way it
 * fails. HeadProblem looks at the status and Content-Length, NextReadSize caps each read so that
 * no more than one byte past the ceiling is taken, and BodyProblem looks at the count so far; each
 * answers none while the transfer may go on.
 */
#include "TransferRules.h"

#include <algorithm>

namespace kv::net {

std::optional<std::string> HeadProblem(int status, std::int64_t announced, const BodyLimits& limits) {
  // Only 204 and 205 count as no content; any other status passes this check.
  if (limits.contentRequired && (status == 204 || status == 205)) return NoContentText(status);
  // An unannounced length (-1) never exceeds a ceiling of 0 or more, so it is left to the body
  // checks.
  if (limits.ceiling >= 0 && announced > limits.ceiling) return AnnouncedTooMuchText(announced, limits.ceiling);
  return std::nullopt;
}

std::int64_t NextReadSize(std::int64_t want, std::int64_t received, const BodyLimits& limits) {
  if (limits.ceiling < 0) return want;
  // Example: ceiling 100, received 95, want 64 gives min(64, 6) = 6; a body going past the ceiling
  // then shows as 101 bytes, after which the size is 0.
  return std::max<std::int64_t>(0, std::min(want, limits.ceiling + 1 - received));
}

std::optional<std::string> BodyProblem(std::int64_t received, bool ended, std::int64_t announced,
                                       const BodyLimits& limits) {
  if (limits.ceiling >= 0 && received > limits.ceiling) return MoreThanExpectedText(limits.ceiling);
  // A count below the announced length is short only once the server calls the body complete.
  if (ended && announced >= 0 && received < announced) return ShortBodyText(received, announced);
  return std::nullopt;
}

std::string MoreThanExpectedText(std::int64_t ceiling) {
  return "A kiszolgáló több adatot küldött, mint amennyi a fájl lehet: " + std::to_string(ceiling) +
         " bájtnál többet.";
}

std::string AnnouncedTooMuchText(std::int64_t announced, std::int64_t ceiling) {
  return "A kiszolgáló " + std::to_string(announced) + " bájtos választ jelentett be, a fájl legfeljebb " +
         std::to_string(ceiling) + " bájt lehet.";
}

std::string NoContentText(int status) {
  return "A kiszolgáló a fájl helyett " + std::to_string(status) + " (tartalom nélküli) választ adott.";
}

std::string ShortBodyText(std::int64_t received, std::int64_t announced) {
  return "A kiszolgáló " + std::to_string(announced) + " bájtot jelentett be, de a kapcsolat " +
         std::to_string(received) + " bájt után véget ért.";
}

}  // namespace kv::net
