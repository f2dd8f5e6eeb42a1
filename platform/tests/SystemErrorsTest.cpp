// A failed file named as both programs name it to the user: the operation in
// Hungarian, the path, and the system's words for its code.
#include "SystemErrors.h"

#include <gtest/gtest.h>

namespace kv::sys {
namespace {

TEST(SystemErrors, EachFileOperationHasItsHungarianTextAndNoBracketsWithoutASystemError) {
  const struct {
    FileOperation operation;
    const char* head;
  } cases[] = {
      {FileOperation::Open, "A f\xC3\xA1jl nem nyithat\xC3\xB3 meg: "},
      {FileOperation::Read, "A f\xC3\xA1jl nem olvashat\xC3\xB3: "},
      {FileOperation::Create, "A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: "},
      {FileOperation::Write, "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileFailureText(c.operation, "C:\\a\\b.txt", 2),
              std::string(c.head) + "C:\\a\\b.txt (" + ErrorWords(2) + ")");
    EXPECT_EQ(FileFailureText(c.operation, "C:\\a\\b.txt", 0), std::string(c.head) + "C:\\a\\b.txt");
  }
  EXPECT_EQ(FolderFailureText("C:\\a", 2), "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: C:\\a (" + ErrorWords(2) + ")");
  EXPECT_EQ(FolderFailureText("C:\\a", 0), "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: C:\\a");
  // The system has words of its own for the code, not a made-up number.
  EXPECT_EQ(ErrorWords(2).find("error 2"), std::string::npos) << ErrorWords(2);
  EXPECT_FALSE(ErrorWords(2).empty());
}

}  // namespace
}  // namespace kv::sys
