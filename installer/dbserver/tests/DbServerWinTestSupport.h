// Helpers of the database-server tests under Wine: registry values in the
// 32-bit view saved and put back, and server programs of a chosen version
// made from the service stub beside the test (the sandbox folder and whole
// files come from SystemWinTestSupport.h).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "ExtIniFiles.h"
#include "InstallerScripts.h"
#include "SystemWinTestSupport.h"
#include "VersionPatch.h"
#include "WaitUntil.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer::testing {

// The folders and the registry the engine's start-up sets, once per test program.
class DbServerWinEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitFolderGlobals();
    InitVariableTables();
  }
};
inline ::testing::Environment* const kDbServerWinEnvironment =
    ::testing::AddGlobalTestEnvironment(new DbServerWinEnvironment);

// Registry strings in the 32-bit view, written and read the plain way.
inline void SetRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
  win::RegKey k;
  ASSERT_EQ(k.Create(root, key, KEY_SET_VALUE), ERROR_SUCCESS) << key;
  const std::wstring data = win::Widen(value);
  RegSetValueExW(k.Get(), win::Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

inline std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name) {
  win::RegKey k;
  if (k.Open(root, key, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  wchar_t data[4096] = {};
  DWORD size = sizeof data - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(k.Get(), win::Widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return win::Narrow(data);
}

inline void DeleteRegistryValue(HKEY root, const std::string& key, const std::string& name) {
  win::RegKey k;
  if (k.Open(root, key, KEY_SET_VALUE) == ERROR_SUCCESS) RegDeleteValueW(k.Get(), win::Widen(name).c_str());
}

// A registry value of the 32-bit view, put back as it was when the test ends.
class SavedRegistryValue {
 public:
  SavedRegistryValue(HKEY root, std::string key, std::string name)
      : root_(root), key_(std::move(key)), name_(std::move(name)), saved_(Read()) {}
  SavedRegistryValue(const SavedRegistryValue&) = delete;
  SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;
  ~SavedRegistryValue() {
    if (saved_) Set(*saved_);
    else Delete();
  }
  void Set(const std::string& value) const { SetRegistryString(root_, key_, name_, value); }
  void Delete() const { DeleteRegistryValue(root_, key_, name_); }
  std::optional<std::string> Read() const { return ReadRegistryString(root_, key_, name_); }

 private:
  HKEY root_;
  std::string key_, name_;
  std::optional<std::string> saved_;
};

// The service stub beside the test, copied to `path` with the given file and
// product version ("" keeps the stub's own).
inline void MakeServerProgram(const std::string& path, const std::string& product = "",
                              const std::string& file = "") {
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(ProgramDir() + "kv_stub_service.exe", bytes)) << "service stub beside the test";
  if (!product.empty()) {
    const auto p = stubs::ParseFourPartVersion(product);
    const auto f = stubs::ParseFourPartVersion(file.empty() ? product : file);
    ASSERT_TRUE(p && f) << product;
    ASSERT_TRUE(stubs::PatchFixedVersion(bytes, *f, *p));
  }
  WriteFile(path, bytes);
}

}  // namespace kv::installer::testing
