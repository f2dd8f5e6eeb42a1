// Whole files that cannot be written or read: the error names the operation
// and the path in Hungarian and gives the system's reason in its own words
// (FormatMessage under Windows, the C library's words in the native build),
// never the runtime's English text.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "FileBytes.h"
#include "FilePath.h"
#include "ScratchFolder.h"
#include "SystemErrors.h"

#ifdef _WIN32
#include <windows.h>

#include "Win32Handles.h"
#endif

namespace kv::installer {
namespace {

// The codes the system gives for these failures.
#ifdef _WIN32
constexpr unsigned long kNoSuchFolder = ERROR_PATH_NOT_FOUND;
constexpr unsigned long kFolderInPlace = ERROR_ACCESS_DENIED;
#else
constexpr unsigned long kNoSuchFolder = ENOENT;
constexpr unsigned long kFolderInPlace = EISDIR;
#endif

const char kCreateHead[] = "A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: ";

TEST(FileBytes, AFileThatCannotBeCreatedIsNamedInHungarianWithTheSystemsWords) {
  testkit::ScratchFolder scratch("kv-filebytes");
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  const std::string folderInPlace = scratch.Text() + sep + "mappa";
  std::filesystem::create_directories(PathFromUtf8(folderInPlace));
  const struct {
    const char* what;
    std::string path;
    unsigned long code;
  } cases[] = {
      {"a missing folder", scratch.Text() + sep + "nincs ilyen" + sep + "install.log", kNoSuchFolder},
      {"a folder in the file's place", folderInPlace, kFolderInPlace},
  };
  for (const auto& c : cases) {
    try {
      WriteFileBytes(c.path, "x");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FileCreateError& e) {
      EXPECT_EQ(std::string(e.what()), kCreateHead + c.path + " (" + sys::ErrorWords(c.code) + ")") << c.what;
    }
  }
}

#ifndef _WIN32
TEST(FileBytes, AWriteTheDiskCannotTakeSaysSoInTheSystemsWords) {
  if (!std::ofstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  try {
    WriteFileBytes("/dev/full", std::string(100000, 'x'));
    ADD_FAILURE() << "no error";
  } catch (const FileCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3: /dev/full (" + sys::ErrorWords(ENOSPC) + ")");
  }
}
#endif

#ifdef _WIN32
TEST(FileBytes, AFileHeldByAnotherProgramCannotBeReadAndSaysWhy) {
  testkit::ScratchFolder scratch("kv-filebytes");
  const std::string path = scratch.Text() + "\\held.txt";
  WriteFileBytes(path, "held");
  // Held as a running program holds its file: no one else may open it.
  const win::UniqueFileHandle held(
      CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  std::string bytes;
  try {
    ReadFileBytes(path, bytes);
    ADD_FAILURE() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "A f\xC3\xA1jl nem nyithat\xC3\xB3 meg: " + path + " (" +
                                         sys::ErrorWords(ERROR_SHARING_VIOLATION) + ")");
  }
  try {
    WriteFileBytes(path, "new");
    ADD_FAILURE() << "no error";
  } catch (const FileCreateError& e) {
    EXPECT_EQ(std::string(e.what()), kCreateHead + path + " (" + sys::ErrorWords(ERROR_SHARING_VIOLATION) + ")");
  }
}
#endif

}  // namespace
}  // namespace kv::installer
