/*
 * Computes the MD5 of a whole file by reading it through Win32 in 64 KiB blocks into an Md5Digest,
 * so the file is never held in memory. Sharing only FILE_SHARE_READ keeps other processes from
 * writing to the file while it is read.
 */
#include <windows.h>

#include <stdexcept>
#include <vector>

#include "FileMd5.h"
#include "SystemErrors.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {

std::string FileMd5Text(const std::string& path) {
  win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Open, path, GetLastError()));
  }
  Md5Digest digest;
  std::vector<char> block(64 * 1024);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &n, nullptr)) {
      throw std::runtime_error(sys::FileFailureText(sys::FileOperation::Read, path, GetLastError()));
    }
    // ReadFile signals end of file as success with zero bytes read; an empty file yields the
    // digest of no data.
    if (n == 0) break;
    digest.Update(block.data(), n);
  }
  return digest.HexText();
}

}  // namespace kv::installer
