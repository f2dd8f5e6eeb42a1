// What a transfer from the update site takes of what the server sends, and
// the words both programs use when it ends without its file: the user's
// cancel, and the server breaking its own word (more bytes than announced or
// than the file can be, no content, fewer bytes than announced). The words
// name what the server did, so that the user's network is blamed only for
// what the network did (WinHTTP's own failures, in NetworkErrors' words).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv::net {

// The words of a transfer that the user cancelled.
inline constexpr const char* kTransferCancelledText = "A let\xC3\xB6lt\xC3\xA9st a felhaszn\xC3\xA1l\xC3\xB3 megszak\xC3\xADtotta.";

// A script or a JSON document of the update site is never larger than this.
inline constexpr std::int64_t kDocumentCeiling = 16 * 1024 * 1024;

// What the caller asks of a transfer's body.
struct BodyLimits {
  // The most body bytes taken; -1: no limit.
  std::int64_t ceiling = -1;
  // A 2xx answer without content is no answer (a file was asked for).
  bool contentRequired = false;
};

// The answer's head as the body's limits see it: the words of its problem,
// none when the body may be read. `announced` is the Content-Length, -1 when
// none was announced.
std::optional<std::string> HeadProblem(int status, std::int64_t announced, const BodyLimits& limits);

// How many bytes the next read may ask for, of `want`, after `received`:
// never more than one byte past the ceiling, so a body going past it is
// seen without taking more of it.
std::int64_t NextReadSize(std::int64_t want, std::int64_t received, const BodyLimits& limits);

// The body so far (`ended`: the server said it is complete): the words of
// its problem, none while it is good.
std::optional<std::string> BodyProblem(std::int64_t received, bool ended, std::int64_t announced,
                                       const BodyLimits& limits);

// The body went on past `ceiling` bytes, the most the file can be.
std::string MoreThanExpectedText(std::int64_t ceiling);
// The server announced `announced` bytes, more than `ceiling`.
std::string AnnouncedTooMuchText(std::int64_t announced, std::int64_t ceiling);
// A 2xx answer without content (204, 205) where a file was asked for.
std::string NoContentText(int status);
// The body ended after `received` of the `announced` bytes.
std::string ShortBodyText(std::int64_t received, std::int64_t announced);

}  // namespace kv::net
