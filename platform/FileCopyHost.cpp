// The host half of the checked copy, for the native build and its sanitizer
// runs: the same calls made by the C++ library, with errno values as the
// error codes. "\" separates folders here too, as in the programs' paths.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "FileCopy.h"
#include "FilePath.h"
#include "SystemErrors.h"

namespace kv::files {

namespace {

namespace fs = std::filesystem;

fs::path HostPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return PathFromUtf8(path);
}

unsigned long CodeOf(const std::error_code& ec) { return ec ? static_cast<unsigned long>(ec.value()) : 0; }

class HostFileCopy final : public FileCopySystem {
 public:
  // Keeps the last-write time, as the system's copy on Windows does.
  unsigned long Copy(const std::string& from, const std::string& to) override {
    std::error_code ec;
    fs::copy_file(HostPath(from), HostPath(to), fs::copy_options::overwrite_existing, ec);
    if (ec) return CodeOf(ec);
    const auto written = fs::last_write_time(HostPath(from), ec);
    if (!ec) fs::last_write_time(HostPath(to), written, ec);
    return CodeOf(ec);
  }
  unsigned long Write(const std::string& to, std::string_view bytes) override {
    std::ofstream out(HostPath(to), std::ios::binary | std::ios::trunc);
    if (!out) return EACCES;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? 0 : ENOSPC;
  }
  unsigned long Size(const std::string& path, std::uint64_t& size) override {
    std::error_code ec;
    if (fs::is_directory(HostPath(path), ec)) return EISDIR;
    size = fs::file_size(HostPath(path), ec);
    return CodeOf(ec);
  }
  bool SameBytes(const std::string& a, const std::string& b) override {
    std::error_code ec;
    if (!fs::is_regular_file(HostPath(a), ec) || !fs::is_regular_file(HostPath(b), ec)) return false;
    std::ifstream x(HostPath(a), std::ios::binary), y(HostPath(b), std::ios::binary);
    return x && y &&
           std::equal(std::istreambuf_iterator<char>(x), {}, std::istreambuf_iterator<char>(y), {});
  }
  unsigned long MoveOver(const std::string& from, const std::string& to) override {
    std::error_code ec;
    // Only a file may be replaced: a rename onto an empty folder would
    // succeed here and swallow the folder.
    if (fs::is_directory(HostPath(to), ec)) return EISDIR;
    fs::rename(HostPath(from), HostPath(to), ec);
    return CodeOf(ec);
  }
  void Remove(const std::string& path) override {
    std::error_code ec;
    fs::remove(HostPath(path), ec);
  }
  std::string ErrorText(unsigned long code) override { return sys::ErrorWords(code); }
};

}  // namespace

FileCopySystem& SystemFileCopy() {
  static HostFileCopy system;
  return system;
}

}  // namespace kv::files
