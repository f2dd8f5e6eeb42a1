/*
 * Tests the length check run over an install's target paths: FirstTooLongTarget measures each file
 * and folder in UTF-16 characters and returns the first one past its limit as a TooLongTarget of
 * path, length and limit, or nullopt when all fit, and TooLongTargetMessage turns that record into
 * the user's text.
 */
#include "TargetPaths.h"

#include <gtest/gtest.h>

namespace kv::installer {
namespace {

// "C:\" and a folder of `length` characters in all.
std::string FolderOf(std::size_t length, const std::string& letter = "a") {
  // Pads after the three-character drive prefix, so FolderOf(247) is "C:\" and 244 letters, and a
  // length of 3 or less gives just the prefix.
  std::string folder = "C:\\";
  while (folder.size() < length) folder += letter;
  return folder;
}

// Files may reach 255 and folders, a file's own folder included, 247: a 247-character folder, a
// backslash and 7 characters make 255 and fit, while 8 characters make 256.
TEST(TargetPaths, EachPathIsHeldToTheLimitTheSystemsOwnCallsTake) {
  const std::string fits = FolderOf(247);
  const std::string accented = "C:\\" + std::string(120, 'a');
  std::string longAccented = accented;
  for (int i = 0; i < 128; ++i) longAccented += "\xC3\xA9";  // one UTF-16 character each: 251
  std::string astral = "C:\\" + std::string(240, 'a');
  for (int i = 0; i < 8; ++i) astral += "\xF0\x9F\x98\x80";  // two each: 259
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::optional<TooLongTarget> first;
  } cases[] = {
      {"short paths", {"C:\\KELVORA.WIN\\2025\\velt2025.exe"}, {"C:\\KELVORA.WIN\\Adatok"}, std::nullopt},
      {"a file of 255 in a folder of 247", {fits + "\\1234567"}, {fits}, std::nullopt},
      {"a file of 256", {fits + "\\12345678"}, {}, TooLongTarget{fits + "\\12345678", 256, 255}},
      {"a file in a folder of 248", {FolderOf(248) + "\\a"}, {}, TooLongTarget{FolderOf(248), 248, 247}},
      {"a folder of 248", {"C:\\a.txt"}, {FolderOf(248)}, TooLongTarget{FolderOf(248), 248, 247}},
      {"accented letters count once", {longAccented}, {}, std::nullopt},
      {"letters beyond the basic plane count twice", {}, {astral}, TooLongTarget{astral, 259, 247}},
      {"the first of many",
       {"C:\\a", fits + "\\12345678", FolderOf(300)},
       {},
       TooLongTarget{fits + "\\12345678", 256, 255}},
      {"a 300-character destination",
       {FolderOf(300) + "\\2025\\olvass_el.txt"},
       {},
       TooLongTarget{FolderOf(300) + "\\2025\\olvass_el.txt", 319, 255}},
  };
  // The whole record is compared, so the reported path, its measured length and the limit must all
  // match.
  for (const auto& c : cases) EXPECT_EQ(FirstTooLongTarget(c.files, c.folders), c.first) << c.what;
}

TEST(TargetPaths, TheMessageNamesThePathItsLengthAndTheLimit) {
  const std::string message = TooLongTargetMessage({"C:\\hossz\xC3\xBA", 256, 255});
  EXPECT_NE(message.find("C:\\hossz\xC3\xBA (256 karakter, legfeljebb 255 lehet)"), std::string::npos) << message;
}

}  // namespace
}  // namespace kv::installer
