// UTF-8 paths as the file system takes them: the programs keep paths as UTF-8
// text (Windows paths such as "C:\KELVORA.WIN\2025\") and hand them to the
// standard library's file functions through this one conversion. A C stream
// opened on such a path is owned by a UniqueFile, closed when it goes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path back as the programs keep it: UTF-8 text.
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace kv
