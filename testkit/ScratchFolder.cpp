#include "ScratchFolder.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kv::testkit {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view label) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  // A name another run took already is tried again with a new random part:
  // the folder is always made here, never shared.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path candidate =
        base / (std::string(label) + "-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("could not make a scratch folder under " + base.string());
  const std::u8string u8 = path_.u8string();
  text_.assign(u8.begin(), u8.end());
#ifdef _WIN32
  for (char& c : text_) {
    if (c == '/') c = '\\';
  }
#endif
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // A read-only file or folder inside would stop the removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
#ifdef _WIN32
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
  }
  fs::remove_all(path_, ec);
}

}  // namespace kv::testkit
