/*
 * Parses an INI text into sections whose lines point into the one kept text, and serves reads and
 * writes over them. The constructor scans the text twice through ScanLines: the first pass counts
 * each section's lines, and the second stores them through AddSection and AddLine, which also
 * enters each key in the section's KeyIndex. Look-ups go through FindSection (the upper-cased name
 * map), then FindKey (the KeyIndex), then Key or Value, which read parsed lines from text_ and
 * written lines from written_. WriteString only appends to written_ and never changes text_, so
 * parsed offsets stay valid; ToText rebuilds the whole file from sections_.
 */
#include "IniFile.h"

#include "GccRestrictWarning.h"
#include "TextEncoding.h"

namespace kv::ini {

namespace {

// Each line of the text as the file is read: a section's name (trimmed,
// brackets removed) or a line to store; blank lines, comments and the lines
// before the first section are passed over.
template <class OnSection, class OnLine>
void ScanLines(std::string_view text, OnSection onSection, OnLine onLine) {
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text::TrimView(text.substr(pos, end - pos));
    pos = end;
    // Consumes one line end: CR LF together, or a lone CR or LF. In "\n\n" the second LF is left
    // for the next pass, where it makes an empty line that is skipped.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;

    if (line.empty() || line.front() == ';') continue;
    // "[]" passes this test and gives a section with an empty name.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      onSection(text::TrimView(line.substr(1, line.size() - 2)));
      inSection = true;
      continue;
    }
    // Lines seen before any section header fall here with inSection false and are dropped.
    if (inSection) onLine(line);
  }
}

}  // namespace

IniFile::IniFile(std::string text) : text_(std::move(text)) {
  // A first pass counts each section's lines, so every list is made once in
  // its final size: growing them would hold two copies at a time.
  std::vector<std::size_t> counts;
  // ++counts.back() never meets an empty vector, because ScanLines calls onLine only after it has
  // reported a section.
  ScanLines(text_, [&](std::string_view) { counts.push_back(0); }, [&](std::string_view) { ++counts.back(); });
  sections_.reserve(counts.size());
  std::size_t sectionNumber = 0;
  Section* current = nullptr;
  // Offsets are taken against text_ itself, which works because ScanLines hands out views into
  // text_, not into a copy of it.
  const auto at = [&](std::string_view part) { return static_cast<std::uint32_t>(part.data() - text_.data()); };
  const auto length = [](std::string_view part) { return static_cast<std::uint32_t>(part.size()); };
  ScanLines(
      text_,
      [&](std::string_view name) {
        // current stays valid across later sections because sections_ was reserved to the full
        // count, so no push_back moves it.
        current = &AddSection(name);
        current->lines.reserve(counts[sectionNumber]);
        current->keys.Reserve(counts[sectionNumber]);
        ++sectionNumber;
      },
      [&](std::string_view line) {
        Line stored;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
          stored.keyAt = at(line);
          stored.keyLength = length(line);
        } else {
          const std::string_view key = text::TrimView(line.substr(0, eq));
          const std::string_view value = text::TrimView(line.substr(eq + 1));
          stored.kind = kParsedPair;
          // An empty key still needs a valid offset, so it takes an empty view at the line's
          // start; an empty value takes one at the line's end. For example, "=5" stores a key of
          // length 0 and the value "5".
          stored.keyAt = at(key.empty() ? line.substr(0, 0) : key);
          stored.keyLength = length(key);
          stored.valueAt = at(value.empty() ? line.substr(line.size()) : value);
          stored.valueLength = length(value);
        }
        AddLine(*current, stored);
      });
}

std::string_view IniFile::Key(const Line& line) const {
  // For written lines, keyAt and valueAt are indexes into written_, and the length fields are not
  // read.
  if (line.kind == kWrittenPair) return written_[line.keyAt];
  return std::string_view(text_).substr(line.keyAt, line.keyLength);
}

std::string_view IniFile::Value(const Line& line) const {
  if (line.kind == kWrittenPair) return written_[line.valueAt];
  if (line.kind == kTextLine) return {};
  return std::string_view(text_).substr(line.valueAt, line.valueLength);
}

void IniFile::AppendText(const Line& line, std::string& out) const {
  out += Key(line);
  if (line.kind == kTextLine) return;
  out += '=';
  out += Value(line);
}

IniFile::Section& IniFile::AddSection(std::string_view name) {
  sections_.push_back(Section{std::string(name), {}, {}});
  // emplace leaves an existing entry alone, so a repeated section name is kept in sections_ and
  // written back but is never found.
  index_.emplace(text::AsciiUpper(name), sections_.size() - 1);  // keeps an earlier one
  return sections_.back();
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  const auto it = index_.find(text::AsciiUpper(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

std::uint32_t IniFile::KeyIndex::Hash(std::string_view key) {
  // Letters a-z are folded by subtracting 32, so "Key" and "KEY" hash alike, as EqualsNoCase needs
  // for them to match.
  std::uint32_t h = 2166136261u;  // FNV-1a over the upper-cased bytes
  for (char c : key) {
    h ^= static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    h *= 16777619u;
  }
  return h;
}

std::size_t IniFile::KeyIndex::Find(std::string_view key, const std::vector<Line>& lines, const IniFile& file) const {
  if (slots_.empty()) return std::string::npos;
  const std::uint32_t hash = Hash(key);
  // The mask only works as a modulo because the capacity is always 16 doubled some number of
  // times.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    // A free slot ends the probe. Entries are never removed, so no deletion markers are needed.
    if (slot == 0) return std::string::npos;
    const std::size_t line = static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1;
    if (static_cast<std::uint32_t>(slot >> 32) == hash && text::EqualsNoCase(file.Key(lines[line]), key)) return line;
  }
}

void IniFile::KeyIndex::Reserve(std::size_t keys) {
  std::size_t capacity = 16;
  while (capacity < keys * 2) capacity *= 2;
  if (capacity > slots_.size()) Grow(capacity);
}

void IniFile::KeyIndex::Grow(std::size_t capacity) {
  // The zeroed table is swapped in, and each old entry is placed again by its stored hash, without
  // the key being read again.
  std::vector<std::uint64_t> old(capacity, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t at = static_cast<std::uint32_t>(slot >> 32) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void IniFile::KeyIndex::Add(std::size_t index, const std::vector<Line>& lines, const IniFile& file) {
  // The table grows before it becomes more than half full, so probing always reaches a free slot
  // and Find's loop ends.
  if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 16 : slots_.size() * 2);
  const std::string_view key = file.Key(lines[index]);
  const std::uint32_t hash = Hash(key);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    const std::size_t line = static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1;
    // A repeated key leaves the first line indexed; the later line is kept in lines and written
    // back, but is never found.
    if (static_cast<std::uint32_t>(slot >> 32) == hash && text::EqualsNoCase(file.Key(lines[line]), key)) return;
  }
  slots_[at] = (static_cast<std::uint64_t>(hash) << 32) | (static_cast<std::uint64_t>(index) + 1);
  ++used_;
}

void IniFile::AddLine(Section& section, const Line& line) {
  section.lines.push_back(line);
  // Text lines are never indexed, so FindKey never returns them.
  if (line.kind != kTextLine) section.keys.Add(section.lines.size() - 1, section.lines, *this);
}

const IniFile::Line* IniFile::FindKey(const Section& section, std::string_view key) const {
  const std::size_t line = section.keys.Find(key, section.lines, *this);
  return line == std::string::npos ? nullptr : &section.lines[line];
}

std::optional<std::string_view> IniFile::FindValue(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  const Line* line = FindKey(*s, key);
  if (line == nullptr) return std::nullopt;
  return Value(*line);
}

bool IniFile::HasValue(std::string_view section, std::string_view key) const {
  return FindValue(section, key).has_value();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return std::string(FindValue(section, key).value_or(fallback));
}

namespace {

// "0x"/"0X" and at least one more character: the runtime's "$" hex form.
std::string IntegerText(std::string value) {
  // "0x" alone is too short and stays as it is, so it reads as unreadable and gives the fallback.
  // For example, "0x1F" becomes "$1F".
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "$" put before the digits
    value = "$" + value.substr(2);
    KV_GCC_RESTRICT_FALSE_POSITIVE_END
  }
  return value;
}

}  // namespace

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  return delphi::StrToIntDef(IntegerText(ReadString(section, key, "")), fallback);
}

std::int64_t IniFile::ReadInt64(std::string_view section, std::string_view key, std::int64_t fallback) const {
  return delphi::StrToInt64Def(IntegerText(ReadString(section, key, "")), fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // Passing the fallback as 1 or 0 makes an absent key return it; a stored "2" reads as true.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

delphi::DateTime IniFile::ReadDateTime(std::string_view section, std::string_view key,
                                       delphi::DateTime fallback,
                                       const delphi::FormatSettings& settings) const {
  const std::string value = ReadString(section, key, "");
  delphi::DateTime result = fallback;
  // An empty value returns the fallback without any attempt to parse it.
  if (value.empty() || !delphi::TryStrToDateTime(value, result, settings)) return fallback;
  return result;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = FindSection(section)) {
    out.reserve(s->lines.size());
    // emplace_back makes the empty string that AppendText then fills.
    for (const Line& line : s->lines) AppendText(line, out.emplace_back());
  }
  return out;
}

void IniFile::ForEachLine(
    std::string_view section,
    const std::function<void(std::string_view key, std::string_view value, bool pair)>& visit) const {
  if (const Section* s = FindSection(section)) {
    for (const Line& line : s->lines) visit(Key(line), Value(line), line.kind != kTextLine);
  }
}

std::size_t IniFile::SectionLineCount(std::string_view section) const {
  const Section* s = FindSection(section);
  return s == nullptr ? 0 : s->lines.size();
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  const Section* found = FindSection(section);
  // Gets a mutable section from the const pointer by its position in sections_. found is not used
  // after AddSection, which may move sections_.
  Section& s = found != nullptr ? sections_[found - sections_.data()] : AddSection(section);
  if (found == nullptr) modified_ = true;
  const Line* existing = FindKey(s, key);
  // Keys compare case-sensitively here, so a key that differs only in case is rewritten with the
  // caller's spelling.
  if (existing != nullptr && Key(*existing) == key && Value(*existing) == value) return;
  modified_ = true;
  // Reuses the key's written_ slots. Any other rewrite appends new strings, and a replaced parsed
  // pair leaves text_ as it was.
  if (existing != nullptr && existing->kind == kWrittenPair) {
    // Written before: its texts are ours to change.
    written_[existing->keyAt] = key;
    written_[existing->valueAt] = value;
    return;
  }
  Line line;
  line.kind = kWrittenPair;
  line.keyAt = static_cast<std::uint32_t>(written_.size());
  written_.emplace_back(key);
  line.valueAt = static_cast<std::uint32_t>(written_.size());
  written_.emplace_back(value);
  if (existing != nullptr) {
    // The line keeps its position and its index entry, which holds a line number and a hash. The
    // hash still matches because the new key equals the old one under case folding.
    s.lines[static_cast<std::size_t>(existing - s.lines.data())] = line;
    return;
  }
  AddLine(s, line);
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::ToText() const {
  std::string out;
  std::size_t size = 0;
  // Allows 6 bytes per section for the brackets, the CR LF and the blank line, and 3 per line for
  // "=" and CR LF, then adds text_'s size. Strings in written_ are not counted, so this is an
  // estimate only.
  for (const Section& s : sections_) size += s.name.size() + 6 + s.lines.size() * 3;
  out.reserve(size + text_.size());
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const Line& line : s.lines) {
      AppendText(line, out);
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace kv::ini
