// The shell link behind the engine's shortcuts and the registry behind its
// values, as this 32-bit process sees them.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "RegistryRootsWin.h"
#include "Shortcuts.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

using win::Narrow;
using win::Widen;

// COM for this thread while a link is worked on; the window's thread has it
// already, and a second initialisation only counts up.
class ComApartment {
 public:
  // Keeps the result so the destructor balances only a successful call. S_FALSE, returned for a
  // thread that is already initialised, also counts and must be undone; a failure such as a
  // different threading mode must not be.
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT hr_;
};

// Owns one COM reference and releases it when it goes out of scope. Put hands out the pointer's
// address for a creating call to fill, and here each ComRef is filled once. operator bool tells
// whether that call delivered an object.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T** Put() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The system's words for a COM result, with its number.
std::string HResultText(HRESULT hr) {
  // Sixteen chars hold "0x", eight hex digits and the terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return win::ErrorText(static_cast<unsigned long>(hr)) + " (" + buf + ")";
}

// A failure throws and leaves the ComRef empty, so a caller never goes on with a null link. The
// message ends with HResultText's words and number.
void CreateLink(ComRef<IShellLinkW>& link) {
  const HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(link.Put()));
  if (FAILED(hr))
    throw std::runtime_error("A parancsikonok nem k\xC3\xA9sz\xC3\xADthet\xC5\x91k el: " + HResultText(hr));
}

// Reads up to the first zero, so every buffer passed here must contain one; the callers allocate
// their buffers zero-filled.
std::string Text(const std::vector<wchar_t>& buffer) { return Narrow(std::wstring(buffer.data())); }

// Passes the record through as it is; CreateShortcut expands the work folder, title and icon file
// and derives the saved path from placement and title.
class WinShortcuts : public ShortcutSystem {
 public:
  bool FileExists(const std::string& path) override { return FileAttributesSayFile(path); }
  bool FolderExists(const std::string& path) override { return FileAttributesSayFolder(path); }
  std::string MakeShortcut(const TIconRecord& icon) override {
    return CreateShortcut(icon.Placement, icon.Title, icon.TargetFile, icon.Parameters, icon.WorkFolder,
                          icon.IconFile, icon.IconIndex);
  }
};

class WinRegistryAccess : public RegistryAccess {
 public:
  // Each method opens its own key for the call. A key exists when opening it for reading succeeds.
  bool KeyExists(RootKey root, const std::string& key) override {
    win::RegKey k;
    return k.Open(RootKeyHandle(root), key, KEY_READ) == ERROR_SUCCESS;
  }
  RegistryResult CreateKey(RootKey root, const std::string& key) override {
    win::RegKey k;
    // The system's code goes straight into RegistryResult, so ERROR_SUCCESS (0) reads as true.
    return {static_cast<unsigned long>(k.Create(RootKeyHandle(root), key, KEY_ALL_ACCESS))};
  }
  Opening OpenForWrite(RootKey root, const std::string& key) override {
    win::RegKey k;
    // Opened with full access to test write rights. Only the two not-found codes count as Missing;
    // anything else, such as access denied, is Failed with its code.
    const LONG rc = k.Open(RootKeyHandle(root), key, KEY_ALL_ACCESS);
    if (rc == ERROR_SUCCESS) return {OpenResult::Opened, 0};
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return {OpenResult::Missing, 0};
    return {OpenResult::Failed, static_cast<unsigned long>(rc)};
  }
  bool ValueExists(RootKey root, const std::string& key, const std::string& name) override {
    win::RegKey k;
    if (k.Open(RootKeyHandle(root), key, KEY_READ) != ERROR_SUCCESS) return false;
    // Null buffers ask only whether the value is there, without reading its data.
    return RegQueryValueExW(k.Get(), Widen(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  RegistryResult WriteString(RootKey root, const std::string& key, const std::string& name,
                             const std::string& value) override {
    win::RegKey k;
    if (const LONG rc = k.Open(RootKeyHandle(root), key, KEY_SET_VALUE); rc != ERROR_SUCCESS)
      return {static_cast<unsigned long>(rc)};
    return {static_cast<unsigned long>(win::WriteStringValue(k, name, value))};
  }
  // Two queries: the first finds the type and byte size, the second reads into a zero-filled
  // buffer. For a 20-byte value the buffer holds 12 wide chars and the read may fill 11, so a zero
  // always ends it even when the stored string lacks one. A value of another type comes back as an
  // empty string, which RemoveRunAsAdmin treats as blank and deletes.
  std::optional<std::string> ReadLayers(const std::string& program) override {
    win::RegKey k;
    // A missing Layers key or value gives none, which UpdateRegistry skips.
    if (k.Open(HKEY_CURRENT_USER, kLayersKey, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
    const std::wstring name = Widen(program);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(k.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::string();
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(k.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    return Text(data);
  }
  // Write and delete do nothing when the Layers key cannot be opened, and UpdateRegistry gets no
  // result from either.
  void WriteLayers(const std::string& program, const std::string& layers) override {
    win::RegKey k;
    if (k.Open(HKEY_CURRENT_USER, kLayersKey, KEY_SET_VALUE) == ERROR_SUCCESS) win::WriteStringValue(k, program, layers);
  }
  void DeleteLayers(const std::string& program) override {
    win::RegKey k;
    if (k.Open(HKEY_CURRENT_USER, kLayersKey, KEY_SET_VALUE) == ERROR_SUCCESS)
      RegDeleteValueW(k.Get(), Widen(program).c_str());
  }
  std::string ErrorText(unsigned long code) override { return win::ErrorText(code); }
};

}  // namespace

// The ComApartment is declared first so it ends last, after both ComRefs have released their
// objects.
std::string CreateShortcut(const std::string& placement, const std::string& title, const std::string& target,
                           const std::string& arguments, const std::string& workFolder,
                           const std::string& iconFile, std::int32_t iconIndex) {
  ComApartment com;
  ComRef<IShellLinkW> link;
  CreateLink(link);
  // Target and arguments go in as given; the other texts are expanded here.
  link->SetPath(Widen(target).c_str());
  link->SetWorkingDirectory(Widen(ExpandVariables(workFolder)).c_str());
  link->SetDescription(Widen(ExpandVariables(title)).c_str());
  link->SetArguments(Widen(arguments).c_str());
  link->SetIconLocation(Widen(ExpandVariables(iconFile)).c_str(), iconIndex);

  const std::string folder = ExpandVariables(placement);
  // The folder and its missing parents are made before saving, passed without the trailing
  // backslash.
  ForceFolder(ExcludeTrailingChar(folder, '\\'));
  // The file is named by the title as written (only the description is
  // expanded), made a file name: a ":" would save the link as a hidden
  // stream of another file, which nobody can see or remove.
  const std::string linkPath = ShortcutLinkPath(placement, title);
  // Strips ".lnk" so the same base can be tested with either extension.
  const std::string base = linkPath.substr(0, linkPath.size() - 4);
  ComRef<IPersistFile> file;
  // Save's result is not checked; what counts is which file exists afterwards: .lnk first, then
  // .pif, else empty.
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))))
    file->Save(Widen(base + ".lnk").c_str(), TRUE);
  if (FileAttributesSayFile(base + ".lnk")) return base + ".lnk";
  if (FileAttributesSayFile(base + ".pif")) return base + ".pif";
  return {};
}

// Exists is set as soon as the file is there, so a link that fails to load still reports Exists
// with empty fields.
TShellLinkRecord GetShortcutInfo(const std::string& linkPath) {
  TShellLinkRecord info;
  if (!FileAttributesSayFile(linkPath)) return info;
  info.Exists = true;
  ComApartment com;
  ComRef<IShellLinkW> link;
  CreateLink(link);
  ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
      FAILED(file->Load(Widen(linkPath).c_str(), STGM_READ)))
    return info;
  // The buffers start zero-filled and are cleared before each reuse, so each field is read from a
  // fresh buffer.
  std::vector<wchar_t> description(100, L'\0');
  std::vector<wchar_t> buffer(500, L'\0');
  if (SUCCEEDED(link->GetDescription(description.data(), static_cast<int>(description.size()))))
    info.Description = Text(description);
  // Compared with S_OK rather than SUCCEEDED, because GetPath answers S_FALSE when the link has no
  // path; the path then stays empty.
  if (link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0) == S_OK) info.Path = Text(buffer);
  std::fill(buffer.begin(), buffer.end(), L'\0');
  if (SUCCEEDED(link->GetArguments(buffer.data(), static_cast<int>(buffer.size())))) info.Arguments = Text(buffer);
  std::fill(buffer.begin(), buffer.end(), L'\0');
  if (SUCCEEDED(link->GetWorkingDirectory(buffer.data(), static_cast<int>(buffer.size()))))
    info.WorkingDir = Text(buffer);
  std::fill(buffer.begin(), buffer.end(), L'\0');
  int index = 0;
  if (SUCCEEDED(link->GetIconLocation(buffer.data(), static_cast<int>(buffer.size()), &index))) {
    info.IconFile = Text(buffer);
    info.IconIndex = index;
  }
  return info;
}

// Each step runs only if the previous one succeeded, and the first failing result is the one
// reported. Save with a null name writes back to the loaded file. An empty result means done.
std::string SetShortcutArguments(const std::string& linkPath, const std::string& arguments) {
  ComApartment com;
  ComRef<IShellLinkW> link;
  CreateLink(link);
  ComRef<IPersistFile> file;
  HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()));
  if (SUCCEEDED(hr)) hr = file->Load(Widen(linkPath).c_str(), STGM_READWRITE);
  if (SUCCEEDED(hr)) hr = link->SetArguments(Widen(arguments).c_str());
  if (SUCCEEDED(hr)) hr = file->Save(nullptr, TRUE);
  return SUCCEEDED(hr) ? std::string() : "a parancsikon nem \xC3\xADrhat\xC3\xB3: " + HResultText(hr);
}

// Function-local statics: one instance per process, built on the first call and shared by every
// caller.
ShortcutSystem& SystemShortcuts() {
  static WinShortcuts shortcuts;
  return shortcuts;
}

RegistryAccess& SystemRegistryAccess() {
  static WinRegistryAccess registry;
  return registry;
}

}  // namespace kv::installer
