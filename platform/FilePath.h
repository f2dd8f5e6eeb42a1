// UTF-8 paths as the file system takes them: the programs keep paths as UTF-8
// text (Windows paths such as "C:\KELVORA.WIN\2025\") and hand them to the
// standard library's file functions through this one conversion.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace kv
