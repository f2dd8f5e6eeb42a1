// Owned Win32 handles: kernel objects, find handles and registry keys, each
// closed by its own destructor. Registry keys always name their view: the
// 32-bit view an i686 process sees by default, or the 64-bit one on purpose.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace kv::win {

// Traits name the invalid value and the close function of one handle kind.
struct FileHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};

template <class Traits>
class OwnedHandle {
  using H = HANDLE;


 public:
  OwnedHandle() = default;
  explicit OwnedHandle(H handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Invalid())) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, Traits::Invalid()));
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Reset(); }

  H Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  explicit operator bool() const { return Valid(); }
  void Reset(H handle = Traits::Invalid()) {
    if (Valid()) Traits::Close(handle_);
    handle_ = handle;
  }
  H Release() { return std::exchange(handle_, Traits::Invalid()); }

 private:
  H handle_ = Traits::Invalid();
};

// CreateFile and friends answer INVALID_HANDLE_VALUE; processes and threads null.
using UniqueFileHandle = OwnedHandle<FileHandleTraits>;
using UniqueHandle = OwnedHandle<KernelHandleTraits>;
using UniqueFindHandle = OwnedHandle<FindHandleTraits>;

// A handle of the service control manager or of one service.
class ServiceHandle {
 public:
  ServiceHandle() = default;
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ServiceHandle(ServiceHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ServiceHandle& operator=(ServiceHandle&& other) noexcept {
    if (this != &other) {
      if (handle_) CloseServiceHandle(handle_);
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle() {
    if (handle_) CloseServiceHandle(handle_);
  }

  SC_HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_ = nullptr;
};

enum class RegistryView { Default32, Force64 };

// An open registry key.
class RegKey {
 public:
  RegKey() = default;
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      Close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() { Close(); }

  // Opens an existing key; the error code of RegOpenKeyExW (0 on success).
  LONG Open(HKEY root, const std::string& path, REGSAM access, RegistryView view = RegistryView::Default32);
  // Opens the key, creating it (and its parents) when missing.
  LONG Create(HKEY root, const std::string& path, REGSAM access, RegistryView view = RegistryView::Default32);

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  void Close();

 private:
  HKEY key_ = nullptr;
};

// A REG_DWORD value of an open key; none when it is missing, of another type
// or not four bytes long.
std::optional<DWORD> ReadDwordValue(const RegKey& key, const wchar_t* name);
// Writes a REG_SZ value (UTF-8 in, UTF-16 stored) into an open key; the
// error code of RegSetValueExW (0 on success).
LONG WriteStringValue(const RegKey& key, const std::string& name, const std::string& value);

}  // namespace kv::win
