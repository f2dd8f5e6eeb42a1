// The file routines' decisions over a table of the system's answers: the same
// code the programs run, whatever machine the test runs on.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"

namespace kv::kvlib {
namespace {

// The answers of the file system about paths: full long forms and identities.
class TablePaths : public paths::PathSystem {
 public:
  std::map<std::string, std::string> full;
  std::map<std::string, paths::FileIdentity> identities;

  std::string FullLongPath(const std::string& path) override {
    const auto it = full.find(path);
    return it == full.end() ? path : it->second;
  }
  std::optional<paths::FileIdentity> Identity(const std::string& path) override {
    const auto it = identities.find(path);
    if (it == identities.end()) return std::nullopt;
    return it->second;
  }
};

// A machine told by tables; it records what the routines asked of it.
class TableFileCalls : public FileSystemCalls {
 public:
  // Search
  std::vector<SearchEntry> entries;
  unsigned long searchEnd = kErrorNoMoreFiles;
  std::vector<std::string> patterns;
  // LastWriteLocal
  LastWriteRead lastWrite = LastWriteRead::CannotOpen;
  delphi::DateTimeParts written;
  // Attributes, deletes
  std::map<std::string, std::uint32_t> attributesOf;
  unsigned long deleteError = 0;
  std::vector<std::string> calls;
  // ProgramFileName: the name as the system holds it, and the buffer sizes asked.
  std::u16string program;
  bool programReadable = true;
  std::vector<unsigned long> programBufferSizes;
  TablePaths paths;

  unsigned long Search(const std::string& pattern, std::vector<SearchEntry>& out) override {
    patterns.push_back(pattern);
    out.insert(out.end(), entries.begin(), entries.end());
    return searchEnd;
  }
  LastWriteRead LastWriteLocal(const std::string&, delphi::DateTimeParts& local) override {
    if (lastWrite == LastWriteRead::Read) local = written;
    return lastWrite;
  }
  bool Attributes(const std::string& path, std::uint32_t& attributes) override {
    const auto it = attributesOf.find(path);
    if (it == attributesOf.end()) return false;
    attributes = it->second;
    return true;
  }
  void SetAttributes(const std::string& path, std::uint32_t attributes) override {
    calls.push_back("attributes " + std::to_string(attributes) + " " + path);
    attributesOf[path] = attributes;
  }
  unsigned long DeleteFileOnly(const std::string& path) override {
    calls.push_back("delete " + path);
    return deleteError;
  }
  unsigned long RemoveEmptyFolder(const std::string& path) override {
    calls.push_back("remove " + path);
    return deleteError;
  }
  std::string ErrorText(unsigned long code) override { return "system words " + std::to_string(code); }
  // As the system does: the units that fit before the terminator, and the
  // buffer's size when the name was cut.
  unsigned long ProgramFileName(char16_t* buffer, unsigned long size) override {
    programBufferSizes.push_back(size);
    if (!programReadable || size == 0) return 0;
    if (program.size() >= size) {
      std::copy_n(program.begin(), size - 1, buffer);
      buffer[size - 1] = u'\0';
      return size;
    }
    std::copy(program.begin(), program.end(), buffer);
    return static_cast<unsigned long>(program.size());
  }
  paths::PathSystem& Paths() override { return paths; }
};

// "C:\Kelvora\<part>\<part>...\installKelvora.exe", `length` UTF-8 bytes or
// somewhat more, with accented folder names.
std::string longProgramPath(size_t length) {
  std::string path = "C:\\Kelvora";
  while (path.size() < length) path += "\\\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91";
  return path + "\\installKelvora.exe";
}

TEST(ProgramPath, IsWholeHoweverLongAndEmptyWhenUnreadable) {
  const std::string exactlyFull(259, 'x');  // fills the first buffer but its terminator
  const std::string cutAtFirst(260, 'x');
  const struct {
    std::string name;
    bool readable;
    std::string expected;
    size_t reads;
  } cases[] = {
      {"C:\\Kelvora\\installKelvora.exe", true, "C:\\Kelvora\\installKelvora.exe", 1},
      {exactlyFull, true, exactlyFull, 1},
      {cutAtFirst, true, cutAtFirst, 2},
      {longProgramPath(700), true, longProgramPath(700), 3},
      {"C:\\Kelvora\\installKelvora.exe", false, "", 1},
      // Longer than any path the system has: no endless growing.
      {std::string(40000, 'x'), true, "", 8},
  };
  for (const auto& c : cases) {
    TableFileCalls system;
    system.program = text::Utf8ToUtf16(c.name);
    system.programReadable = c.readable;
    EXPECT_EQ(programPath(system), c.expected) << c.name.size();
    EXPECT_EQ(system.programBufferSizes.size(), c.reads) << c.name.size();
  }
}

// The administrator mode asks whether the package it publishes is the one it
// reads: two spellings of one file are one file.
TEST(FullFileName, OneFileWhateverItsSpelling) {
  TableFileCalls system;
  const std::string zip = "C:\\Program Files\\Kelvora\\pub\\installer.zip";
  system.paths.full = {{"C:\\PROGRA~1\\Kelvora\\pub\\installer.zip", zip},
                       {"c:\\program files\\kelvora\\x\\..\\pub\\new.zip", "c:\\program files\\kelvora\\pub\\new.zip"}};
  system.paths.identities = {{zip, {7, 42}}, {"Z:\\pub\\installer.zip", {7, 42}}, {"C:\\copy.zip", {7, 43}}};
  system.paths.identities["C:\\PROGRA~1\\Kelvora\\pub\\installer.zip"] = {7, 42};
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\PROGRA~1\\Kelvora\\pub\\installer.zip", "C:\\Program Files\\Kelvora\\pub\\installer.zip", true},
      {"Z:\\pub\\installer.zip", "C:\\Program Files\\Kelvora\\pub\\installer.zip", true},  // a mapped drive
      {"C:\\copy.zip", "C:\\Program Files\\Kelvora\\pub\\installer.zip", false},
      // Files not there yet: by their full names, as the file system compares them.
      {"c:\\program files\\kelvora\\x\\..\\pub\\new.zip", "C:\\Program Files\\Kelvora\\pub\\NEW.ZIP", true},
      {"C:\\Kelvora\\\xC3\x81RV\xC3\x8DZ\\a.zip", "c:\\kelvora\\\xC3\xA1rv\xC3\xADz\\A.ZIP", true},
      {"C:\\Kelvora\\pub\\new.zip", "C:\\Kelvora\\pub\\new.zip.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameFullFileName(c.a, c.b, system), c.same) << c.a << " | " << c.b;
}

delphi::DateTime fixedNow() { return 45358.75; }  // 2024-03-07 18:00

TEST(FileDate, PackedToTheEvenSecondElseTodayOrNothing) {
  delphi::DateTime evenNoon = 0;
  ASSERT_TRUE(delphi::TryEncodeDateTime({2024, 3, 7, 12, 0, 0, 0}, evenNoon));
  const struct {
    LastWriteRead read;
    delphi::DateTimeParts written;
    delphi::DateTime expected;
  } cases[] = {
      {LastWriteRead::Read, {2024, 3, 7, 12, 0, 1, 999}, evenNoon},
      {LastWriteRead::Read, {2024, 3, 7, 12, 0, 0, 0}, evenNoon},
      {LastWriteRead::Read, {1979, 12, 31, 23, 59, 58, 0}, 45358.0},  // before the packed form's years
      {LastWriteRead::Read, {2108, 1, 1, 0, 0, 0, 0}, 45358.0},       // after them
      {LastWriteRead::NoTime, {}, 45358.0},
      {LastWriteRead::CannotOpen, {}, 0.0},
  };
  for (const auto& c : cases) {
    TableFileCalls system;
    system.lastWrite = c.read;
    system.written = c.written;
    EXPECT_EQ(GetFileDate("C:\\x\\setup.inf", fixedNow, system), c.expected) << c.written.year;
  }
}

TEST(FolderSearch, NothingFoundIsNoFailureAndEveryOtherEndIs) {
  const struct {
    unsigned long end;
    bool complete;
  } cases[] = {
      {kErrorNoMoreFiles, true},
      {kErrorFileNotFound, true},
      {kErrorPathNotFound, false},
      {5, false},   // access denied part way
      {21, false},  // the drive went away
  };
  for (const auto& c : cases) {
    TableFileCalls system;
    system.entries = {{"setup.inf", 0x20}};
    system.searchEnd = c.end;
    std::vector<detail::FoundEntry> found;
    EXPECT_EQ(detail::searchFolder("C:\\x\\", "*.inf", found, system), c.complete) << c.end;
    // What was found before the end is kept either way.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "setup.inf");
    EXPECT_EQ(system.patterns, std::vector<std::string>{"C:\\x\\*.inf"});
  }
}

TEST(FolderSearch, EntriesAreToldByTheirAttributes) {
  TableFileCalls system;
  system.entries = {{"plain.txt", 0x20},
                    {"ro.txt", attributes::ReadOnly},
                    {"hidden", attributes::Directory | attributes::Hidden},
                    {"System Volume Information", attributes::Directory | attributes::Hidden | attributes::System},
                    {"link", attributes::Directory | attributes::ReparsePoint}};
  std::vector<detail::FoundEntry> found;
  ASSERT_TRUE(detail::searchFolder("C:\\x\\", "*", found, system));
  ASSERT_EQ(found.size(), 5u);
  const struct {
    bool directory, hidden, system, link;
  } expected[] = {{false, false, false, false},
                  {false, false, false, false},
                  {true, true, false, false},
                  {true, true, true, false},
                  {true, false, false, true}};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].directory, expected[i].directory) << found[i].name;
    EXPECT_EQ(found[i].hidden, expected[i].hidden) << found[i].name;
    EXPECT_EQ(found[i].system, expected[i].system) << found[i].name;
    EXPECT_EQ(found[i].link, expected[i].link) << found[i].name;
  }
}

// What a user may delete goes: the read-only attribute comes off first and
// nothing else of the attributes changes; a failure names the system's words.
TEST(DeleteOne, ReadOnlyComesOffFirstAndAFailureSaysWhy) {
  const std::string path = "C:\\x\\a.txt";
  const struct {
    std::optional<std::uint32_t> attributes;
    unsigned long error;
    std::vector<std::string> calls;
    std::string answer;
  } cases[] = {
      {0x20, 0, {"delete " + path}, ""},
      {0x21, 0, {"attributes 32 " + path, "delete " + path}, ""},
      {0x23, 0, {"attributes 34 " + path, "delete " + path}, ""},  // hidden stays hidden
      {std::nullopt, 0, {"delete " + path}, ""},
      {0x21, 32, {"attributes 32 " + path, "delete " + path}, "system words 32"},  // held by another program
  };
  for (const auto& c : cases) {
    TableFileCalls system;
    if (c.attributes) system.attributesOf[path] = *c.attributes;
    system.deleteError = c.error;
    EXPECT_EQ(detail::deleteOneFile(path, system), c.answer);
    EXPECT_EQ(system.calls, c.calls);

    TableFileCalls folders;
    if (c.attributes) folders.attributesOf[path] = *c.attributes | attributes::Directory;
    folders.deleteError = c.error;
    EXPECT_EQ(detail::removeOneFolder(path, folders), c.answer);
    ASSERT_FALSE(folders.calls.empty());
    EXPECT_EQ(folders.calls.back(), "remove " + path);
    EXPECT_EQ(folders.calls.size(), c.calls.size());
  }
}

}  // namespace
}  // namespace kv::kvlib
