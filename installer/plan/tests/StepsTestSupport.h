// Small helpers the install-step tests share: a fresh folder per test, whole
// files as bytes, and engine paths (UTF-8) of test folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FilePath.h"
#include "ScratchFolder.h"
#include "TestFiles.h"
#include "w32Utils.h"

namespace kv::installer::testing_support {

namespace fs = std::filesystem;
using testkit::ReadBytes;
using testkit::WriteBytes;





// A folder of its own for every test (testkit's scratch folder). It is the
// engine's temporary folder too, so an event the test provokes goes into its
// event log there and not into the current folder.
class TempFolderTest : public ::testing::Test {
 protected:
  TempFolderTest() { SetFolderGlobals("", "", Utf8FromPath(root) + "/", ""); }
  ~TempFolderTest() override { SetFolderGlobals("", "", "", ""); }
  std::string Path(const std::string& relative) const { return Utf8FromPath(root / PathFromUtf8(relative)); }

  testkit::ScratchFolder scratch{"kv-steps"};
  fs::path root = scratch.Path();
};

}  // namespace kv::installer::testing_support
