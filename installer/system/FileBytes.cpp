/*
 * Reads and writes whole files through C stdio handles held in UniqueFile, with UTF-8 paths
 * converted by PathFromUtf8 (_wfopen takes the wide path on Windows). Any failure throws
 * FileOpenError or FileCreateError, whose text sys::FileFailureText builds from the operation, the
 * path and the system error code.
 */
#include "FileBytes.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "FilePath.h"

namespace kv::installer {
namespace {

std::filesystem::path PathOf(const std::string& utf8) { return PathFromUtf8(utf8); }

// Binary modes, so no bytes are translated; "wb" empties an existing file.
UniqueFile Open(const std::string& path, bool write) {
  const std::filesystem::path p = PathOf(path);
#ifdef _WIN32
  return UniqueFile(_wfopen(p.c_str(), write ? L"wb" : L"rb"));
#else
  return UniqueFile(std::fopen(p.c_str(), write ? "wb" : "rb"));
#endif
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::error_code ec;
  // A missing path, a directory, or a query error all return false without throwing.
  if (!std::filesystem::is_regular_file(PathOf(path), ec)) return false;
  UniqueFile f = Open(path, false);
  if (!f) throw FileOpenError(sys::FileFailureText(sys::FileOperation::Open, path, sys::LastError()));
  bytes.clear();
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  if (std::ferror(f.get())) throw FileOpenError(sys::FileFailureText(sys::FileOperation::Read, path, sys::LastError()));
  return true;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  UniqueFile f = Open(path, true);
  if (!f) throw FileCreateError(sys::FileFailureText(sys::FileOperation::Create, path, sys::LastError()));
  // fflush runs only when the whole buffer was written.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() &&
                       std::fflush(f.get()) == 0;
  // Taken before the close, which makes calls of its own.
  const unsigned long code = written ? 0 : sys::LastError();
  // release() hands the handle to fclose, so UniqueFile does not close it a second time.
  const bool closed = std::fclose(f.release()) == 0;
  if (!written || !closed)
    throw FileCreateError(sys::FileFailureText(sys::FileOperation::Write, path, written ? sys::LastError() : code));
}

}  // namespace kv::installer
