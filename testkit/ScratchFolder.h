// A scratch folder for one test: a new, empty folder under the system's
// temporary folder with a name no other run shares (test programs run side
// by side, and several runs of one program too), removed with everything in
// it, read-only files included, when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::testkit {

class ScratchFolder {
 public:
  // `label` starts the folder's name, so a left-over folder says whose it was.
  explicit ScratchFolder(std::string_view label = "kv-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path in UTF-8 as the programs write paths (backslashes under
  // Windows), without a trailing separator.
  const std::string& Text() const { return text_; }
  // Text() with a trailing backslash, for code that takes folders so.
  std::string Slashed() const { return text_ + "\\"; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
  std::string text_;
};

}  // namespace kv::testkit
