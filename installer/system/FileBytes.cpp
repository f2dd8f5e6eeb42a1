#include "FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "FilePath.h"

namespace kv::installer {
namespace {

std::filesystem::path PathOf(const std::string& utf8) { return PathFromUtf8(utf8); }

UniqueFile Open(const std::string& path, bool write) {
  const std::filesystem::path p = PathOf(path);
#ifdef _WIN32
  return UniqueFile(_wfopen(p.c_str(), write ? L"wb" : L"rb"));
#else
  return UniqueFile(std::fopen(p.c_str(), write ? "wb" : "rb"));
#endif
}

std::string Reason(int err) { return err != 0 ? std::strerror(err) : "Unknown error"; }

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathOf(path), ec)) return false;
  errno = 0;
  UniqueFile f = Open(path, false);
  if (!f) throw FileOpenError("Cannot open file \"" + path + "\". " + Reason(errno));
  bytes.clear();
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  if (std::ferror(f.get()))
    throw FileOpenError("Cannot read file \"" + path + "\". " + Reason(errno));
  return true;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  errno = 0;
  UniqueFile f = Open(path, true);
  if (!f) throw FileCreateError("Cannot create file \"" + path + "\". " + Reason(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() &&
                       std::fflush(f.get()) == 0;
  const int err = errno;
  const bool closed = std::fclose(f.release()) == 0;
  if (!written || !closed)
    throw FileCreateError("Cannot write file \"" + path + "\". " + Reason(written ? errno : err));
}

}  // namespace kv::installer
