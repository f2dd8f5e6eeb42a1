// Small helpers the install-step tests share: a fresh folder per test, whole
// files as bytes, and engine paths (UTF-8) of test folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// A folder of its own for every test, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / (std::string("kv_steps_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string Path(const std::string& relative) const { return U8(root / FromU8(relative)); }

  fs::path root;
};

}  // namespace kv::installer::testing_support
