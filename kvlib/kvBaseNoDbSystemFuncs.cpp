/*
 * Loads a file's whole version resource into one buffer with GetFileVersionInfoSizeW and
 * GetFileVersionInfoW, then reads two kinds of values out of it with VerQueryValueW. The fixed
 * block at the root path has its 32-bit fields split into four 16-bit version numbers, which are
 * also joined as dotted text. Named strings come from a single StringFileInfo table.
 * GetFileVersion4Digits runs the full read and keeps only the file version's dotted form.
 */
#include "kvBaseNoDbSystemFuncs.h"

#include <vector>

#include "Win32Text.h"

namespace kv::kvlib {
namespace {

std::string joinParts(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

std::string queryString(const std::vector<BYTE>& data, const wchar_t* name) {
  const std::wstring subBlock = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
  void* value = nullptr;
  UINT length = 0;
  // A missing name, a null value or a zero length all count as an absent string and give empty
  // text, which leaves that Info field empty.
  if (!VerQueryValueW(data.data(), subBlock.c_str(), &value, &length) || !value || length == 0) return {};
  std::wstring_view text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
  return win::Narrow(text);
}

}  // namespace

bool GetFullFileVersionInfo(std::string_view fn, TFullFileVersionInfo& Info) {
  // Cleared first, so every early false leaves the defaults rather than values from an earlier
  // file.
  Info.clear();
  if (fn.empty()) return false;
  const std::wstring name = win::Widen(fn);
  if (name.size() >= MAX_PATH) return false;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return false;

  void* fixed = nullptr;
  UINT fixedLength = 0;
  if (!VerQueryValueW(data.data(), L"\\", &fixed, &fixedLength) || !fixed || fixedLength < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  const auto& f = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  Info.FixedFileInfo = f;
  // Each 32-bit field holds two parts, high word first: a dwFileVersionMS of 0x00020005 gives
  // FileMajor 2 and FileMinor 5.
  Info.ProductMajor = HIWORD(f.dwProductVersionMS);
  Info.ProductMinor = LOWORD(f.dwProductVersionMS);
  Info.ProductRelease = HIWORD(f.dwProductVersionLS);
  Info.ProductBuild = LOWORD(f.dwProductVersionLS);
  Info.FileMajor = HIWORD(f.dwFileVersionMS);
  Info.FileMinor = LOWORD(f.dwFileVersionMS);
  Info.FileRelease = HIWORD(f.dwFileVersionLS);
  Info.FileBuild = LOWORD(f.dwFileVersionLS);
  Info.ProductVersionStr = joinParts(Info.ProductMajor, Info.ProductMinor, Info.ProductRelease, Info.ProductBuild);
  Info.FileVersionStr = joinParts(Info.FileMajor, Info.FileMinor, Info.FileRelease, Info.FileBuild);

  Info.CompanyName = queryString(data, L"CompanyName");
  Info.FileDescription = queryString(data, L"FileDescription");
  Info.FileVersion = queryString(data, L"FileVersion");
  Info.InternalName = queryString(data, L"InternalName");
  Info.LegalCopyright = queryString(data, L"LegalCopyright");
  Info.OriginalFilename = queryString(data, L"OriginalFilename");
  Info.ProductName = queryString(data, L"ProductName");
  Info.ProductVersion = queryString(data, L"ProductVersion");
  return true;
}

std::string GetFileVersion4Digits(std::string_view fn) {
  TFullFileVersionInfo info;
  if (!GetFullFileVersionInfo(fn, info)) return {};
  return joinParts(info.FileMajor, info.FileMinor, info.FileRelease, info.FileBuild);
}

}  // namespace kv::kvlib
