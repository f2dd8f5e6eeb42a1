// The file list's questions to Windows: time stamps and version resources of
// the files on disk, their attributes, the exclusive open of the lock test and
// the development environment's window.
#include <windows.h>

#include "FileList.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

class SystemProbe : public FileProbe {
 public:
  std::int32_t FileTimeStamp(const std::string& path) const override { return GetFileTimeStamp(path); }

  std::string FileVersionText(const std::string& path) const override {
    std::uint32_t fms = 0, fls = 0, pms = 0, pls = 0;
    if (!ReadFixedVersion(path, fms, fls, pms, pls)) return {};
    const TVersionRecord v = MakeVersionRecord(fms, fls, pms, pls, VersionTextFrom::File);
    return std::to_string(v.FileMajor) + "." + std::to_string(v.FileMinor) + "." +
           std::to_string(v.FileRelease) + "." + std::to_string(v.FileBuild);
  }

  std::optional<std::uint32_t> ClearAttributes(const std::string& path) override {
    const std::wstring wide = win::Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // Only these can be given back; the rest (compressed, folder, ...) are not ours to set.
    constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD settable = attributes & kSettable;
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
  }

  void SetAttributes(const std::string& path, std::uint32_t attributes) override {
    SetFileAttributesW(win::Widen(path).c_str(), attributes);
  }

  bool OpenExclusively(const std::string& path) override {
    const win::UniqueFileHandle file(CreateFileW(win::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid();
  }

  bool DevelopmentEnvironmentOpen() const override {
    return FindWindowW(nullptr, win::Widen(kDevelopmentWindowTitle).c_str()) != nullptr;
  }
};

}  // namespace

FileProbe& SystemFileProbe() {
  static SystemProbe probe;
  return probe;
}

}  // namespace kv::installer
