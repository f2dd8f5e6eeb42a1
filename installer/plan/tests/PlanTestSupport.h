// Shared by the tests of the run's plan: a temporary folder for the script
// and the logs, the script written as the engine stores it (code page 1250),
// the machine's files on disk as a table, and DOS time stamps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExtIniFiles.h"
#include "FileCopy.h"
#include "FilePath.h"
#include "FileList.h"
#include "HostFileCopy.h"
#include "InstallModules.h"
#include "ScratchFolder.h"
#include "TestFiles.h"
#include "TextEncoding.h"

namespace kv::installer::test {

inline const std::string kSeparator(1, static_cast<char>(std::filesystem::path::preferred_separator));


inline std::string FileBytes(const std::string& path) { return testkit::ReadBytes(PathFromUtf8(path)); }

// The checked copy's system calls in the tests: the system's own under
// Windows, the C++ library's in the native build.
inline files::FileCopySystem& TestFileCopy() {
#ifdef _WIN32
  return files::SystemFileCopy();
#else
  static testkit::HostFileCopy host;
  return host;
#endif
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(PathFromUtf8(path), ec);
}

// A fresh folder for the test (testkit's scratch folder).
class PlanFolder {
 public:
  // The folder with a trailing separator, as ProgramDir is held.
  std::string Dir() const { return Utf8FromPath(folder_.Path()) + kSeparator; }
  std::string File(const std::string& name) const { return Dir() + name; }
  void Put(const std::string& name, const std::string& bytes) const { WriteFileBytes(File(name), bytes); }

 private:
  testkit::ScratchFolder folder_{"kv-plan"};
};

// Writes the script as the engine keeps it: code page 1250, CR LF.
inline void WriteScript(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  WriteFileBytes(path, text::Utf8ToCp1250(text));
}

inline std::int32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return static_cast<std::int32_t>((date << 16) | time);
}

// The files on a machine as a table, keyed by the engine's path.
class FakeFiles : public FileProbe {
 public:
  struct File {
    std::int32_t time = 0;
    std::string version;
    bool locked = false;
    std::uint32_t attributes = 0x20;
  };
  std::map<std::string, File> files;
  bool developmentWindow = false;
  std::vector<std::string> lockTests;  // paths opened exclusively, in order

  File& Add(const std::string& path, std::int32_t time = 0, std::string version = "") {
    File& f = files[path];
    f.time = time;
    f.version = std::move(version);
    return f;
  }

  bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
  std::int32_t FileTimeStamp(const std::string& path) const override {
    auto it = files.find(path);
    return it == files.end() ? 0 : it->second.time;
  }
  std::string FileVersionText(const std::string& path) const override {
    auto it = files.find(path);
    return it == files.end() ? std::string() : it->second.version;
  }
  std::optional<std::uint32_t> ClearAttributes(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    const std::uint32_t old = it->second.attributes;
    it->second.attributes = 0x80;  // normal
    return old;
  }
  void SetAttributes(const std::string& path, std::uint32_t attributes) override {
    auto it = files.find(path);
    if (it != files.end()) it->second.attributes = attributes;
  }
  bool OpenExclusively(const std::string& path) override {
    lockTests.push_back(path);
    auto it = files.find(path);
    return it != files.end() && !it->second.locked;
  }
  bool DevelopmentEnvironmentOpen() const override { return developmentWindow; }
};

}  // namespace kv::installer::test
