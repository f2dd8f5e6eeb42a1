// Small helpers the install-step tests share: a fresh folder per test, whole
// files as bytes, and engine paths (UTF-8) of test folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScratchFolder.h"

namespace kv::installer::testing_support {

namespace fs = std::filesystem;

inline std::string U8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

inline fs::path FromU8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

inline std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A folder of its own for every test (testkit's scratch folder).
class TempFolderTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return U8(root / FromU8(relative)); }

  testkit::ScratchFolder scratch{"kv-steps"};
  fs::path root = scratch.Path();
};

}  // namespace kv::installer::testing_support
