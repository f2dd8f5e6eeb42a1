// The words both programs use when a transfer from the update site ends
// without its file: the user's cancel, and the server breaking its own word
// (more bytes than announced or than the file can be, no content, fewer bytes
// than announced). They name what the server did, so that the user's network
// is blamed only for what the network did.
#pragma once

#include <cstdint>
#include <string>

namespace kv::net {

// The words of a transfer that the user cancelled.
inline constexpr const char* kTransferCancelledText = "A let\xC3\xB6lt\xC3\xA9st a felhaszn\xC3\xA1l\xC3\xB3 megszak\xC3\xADtotta.";

// A script or a JSON document of the update site is never larger than this.
inline constexpr std::int64_t kDocumentCeiling = 16 * 1024 * 1024;

// The body went on past `ceiling` bytes, the most the file can be.
std::string MoreThanExpectedText(std::int64_t ceiling);
// The server announced `announced` bytes, more than `ceiling`.
std::string AnnouncedTooMuchText(std::int64_t announced, std::int64_t ceiling);
// A 2xx answer without content (204, 205) where a file was asked for.
std::string NoContentText(int status);
// The body ended after `received` of the `announced` bytes.
std::string ShortBodyText(std::int64_t received, std::int64_t announced);

}  // namespace kv::net
