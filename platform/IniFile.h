// An INI file held wholly in memory: the engine's script and its own INI
// files are parsed into ordered sections, looked up and changed here, and
// written back as one normalised text. Bytes in, bytes out: values keep the
// file's code page; no file access happens in this unit. The text is kept
// once, as it came; each line is a few numbers pointing into it, so a script
// of a hundred thousand files (which a server sends) takes little more than
// its own size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DelphiFormat.h"

namespace kv::ini {

class IniFile {
 public:
  IniFile() = default;
  // Parses the text of a file. Lines end at CR, LF or CR LF; each line is
  // trimmed of blanks and control characters; empty lines, lines starting
  // with ";" and lines before the first "[section]" are dropped; "key=value"
  // is stored with blanks around "=" removed; a line without "=" is kept as
  // it is (written back, listed, never found as a key).
  explicit IniFile(std::string text);

  // Section and key names compare with ASCII case folding; the first section
  // and the first key of a name win.
  bool HasValue(std::string_view section, std::string_view key) const;
  // The stored value (also when it is empty), else the fallback.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // "0x"/"0X" followed by at least one character reads as "$" hex; then the
  // runtime's integer reading; unreadable or absent gives the fallback.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // The same forms read in 64 bits: sizes of 2 GiB and more.
  std::int64_t ReadInt64(std::string_view section, std::string_view key, std::int64_t fallback) const;
  // Integer reading with the fallback as 1 or 0; not 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  // Empty, absent or unreadable gives the fallback.
  delphi::DateTime ReadDateTime(std::string_view section, std::string_view key,
                                delphi::DateTime fallback,
                                const delphi::FormatSettings& settings) const;
  // Every stored line of the section in file order; empty when it is absent.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  // The same lines without a copy: `visit` gets each line's key (the whole
  // line when it holds no "=") and value, valid during the call.
  void ForEachLine(std::string_view section,
                   const std::function<void(std::string_view key, std::string_view value, bool pair)>& visit) const;
  // The number of stored lines of the section; 0 when it is absent.
  std::size_t SectionLineCount(std::string_view section) const;

  // Adds the section at the end when absent, then replaces the first line of
  // the key with "key=value" or appends one.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // The write-back form: "[name]", the section's lines, an empty line, for
  // each section in order; every line ends with CR LF. Nothing at all when
  // there is no section.
  std::string ToText() const;

  // True once a write has changed the content.
  bool Modified() const { return modified_; }
  void ClearModified() { modified_ = false; }

 private:
  // A line's key and value: places in the parsed text, or, once written,
  // numbers of the written texts.
  struct Line {
    std::uint32_t keyAt = 0;
    std::uint32_t keyLength = 0;
    std::uint32_t valueAt = 0;
    std::uint32_t valueLength = 0;
    std::uint8_t kind = 0;  // kTextLine, kParsedPair or kWrittenPair
  };
  static constexpr std::uint8_t kTextLine = 0;    // no "=": the key is the whole line
  static constexpr std::uint8_t kParsedPair = 1;  // key and value in text_
  static constexpr std::uint8_t kWrittenPair = 2; // key and value in written_

  std::string_view Key(const Line& line) const;
  std::string_view Value(const Line& line) const;
  void AppendText(const Line& line, std::string& out) const;

  // Where each key of a section stands: an open-addressed table of line
  // numbers, hashed with ASCII case folding. A look-up costs the same in a
  // section of ten keys and in one of a hundred thousand, and the table is
  // one block of memory beside the lines (no node per key, no key copied).
  class KeyIndex {
   public:
    // The line of the key, or npos.
    std::size_t Find(std::string_view key, const std::vector<Line>& lines, const IniFile& file) const;
    // Indexes line `index` unless its key is indexed already (the first wins).
    void Add(std::size_t index, const std::vector<Line>& lines, const IniFile& file);
    // Room for `keys` keys without growing.
    void Reserve(std::size_t keys);

   private:
    static std::uint32_t Hash(std::string_view key);
    void Grow(std::size_t capacity);
    std::vector<std::uint64_t> slots_;  // hash << 32 | (line + 1); 0 is free
    std::size_t used_ = 0;
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
    KeyIndex keys;
  };

  void AddLine(Section& section, const Line& line);
  Section& AddSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Line* FindKey(const Section& section, std::string_view key) const;
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;

  std::string text_;                  // the text as parsed; never changed
  std::vector<std::string> written_;  // keys and values written since
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> index_;  // upper-cased name -> first section
  bool modified_ = false;
};

}  // namespace kv::ini
