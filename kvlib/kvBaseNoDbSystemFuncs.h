// A file's version resource read back through the system's version API: the
// version shown for an installed program year.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::kvlib {

struct TFullFileVersionInfo {
  VS_FIXEDFILEINFO FixedFileInfo{};
  std::uint16_t ProductMajor = 0, ProductMinor = 0, ProductRelease = 0, ProductBuild = 0;
  std::uint16_t FileMajor = 0, FileMinor = 0, FileRelease = 0, FileBuild = 0;
  std::string ProductVersionStr;
  std::string FileVersionStr;
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyright;
  std::string OriginalFilename;
  std::string ProductName;
  std::string ProductVersion;

  void clear() { *this = TFullFileVersionInfo{}; }
};

// True when the fixed version block was read; the string values come from the
// "040904E4" table and stay empty when missing.
bool GetFullFileVersionInfo(std::string_view fn, TFullFileVersionInfo& Info);

// "major.minor.release.build" of the file version; empty without a readable
// version resource.
std::string GetFileVersion4Digits(std::string_view fn);

}  // namespace kv::kvlib
