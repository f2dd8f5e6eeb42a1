// The text logs of both programs keep every letter: a log file holds its lines
// in code page 1250 while every line fits the code page, and the first line
// that needs a letter the code page lacks (a system's reason in Cyrillic or
// Greek) turns the whole file into UTF-8 after a byte-order mark, in which the
// later lines follow. The readers take both (text::Cp1250OrMarkedUtf8ToUtf8).
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::files {

// Appends the UTF-8 text and CR LF to the file, made when missing (its folder
// must exist; the path as the caller's build hands it to the library). A file whose last line lacks its line end gets one first, so an
// entry never runs on in the line of another writer. False when the text
// could not be written; never throws.
bool AppendLogLine(const std::filesystem::path& path, std::string_view utf8) noexcept;

}  // namespace kv::files
