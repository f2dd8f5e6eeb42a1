// The append-only text log of the bootstrapper: one call adds one entry to a
// file (the daily log, the request log), opened and closed on every call so an
// entry is on disk when the call returns.
#pragma once

#include <string_view>

namespace kv::kvlib {

// The file used when the log name is blank.
inline constexpr std::string_view kDefaultDumpFile = "c:\\KELVORA.WIN\\kvDump.txt";

// Appends `logContent` and CR LF, creating the file and its folders when
// missing: in code page 1250 while every line fits it, else the whole file in
// UTF-8 after a byte-order mark (LogFile.h), so no letter of a system's
// reason is lost. False when the entry could not be written.
bool kvDump(std::string_view logContent, std::string_view logFilename);

}  // namespace kv::kvlib
