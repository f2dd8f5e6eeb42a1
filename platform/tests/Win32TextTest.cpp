#include "ScratchFolder.h"
#include "Win32Text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "Win32Handles.h"

namespace kv::win {
namespace {

TEST(Win32Text, WideStringsReachTheFileSystemIntact) {
  const std::string name = "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91.txt";  // árvíztűrő.txt
  const testkit::ScratchFolder folder("kv-wide");
  const std::wstring path = (folder / Widen(name)).wstring();
  ASSERT_TRUE(UniqueFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
  WIN32_FIND_DATAW fd;
  ASSERT_TRUE(UniqueFindHandle(FindFirstFileW(path.c_str(), &fd)));
  EXPECT_EQ(Narrow(fd.cFileName), name);
  DeleteFileW(path.c_str());
}

TEST(Win32Text, TheSystemRunsInCodePage1250) {
  // The test bed starts Wine with the Hungarian locale; the engine's ANSI
  // calls and its status file depend on it.
  EXPECT_EQ(GetACP(), 1250u);
}

TEST(Win32Text, ErrorTextNamesTheProblem) {
  EXPECT_FALSE(ErrorText(ERROR_FILE_NOT_FOUND).empty());
  EXPECT_EQ(ErrorText(0xDEAD1).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kv::win
