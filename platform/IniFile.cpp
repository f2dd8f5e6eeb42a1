#include "IniFile.h"

#include "GccRestrictWarning.h"
#include "TextEncoding.h"

namespace kv::ini {

IniFile::IniFile(std::string_view text) {
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text::TrimView(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;

    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &AddSection(text::TrimView(line.substr(1, line.size() - 2)));
      continue;
    }
    if (current == nullptr) continue;
    Line stored;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      stored.key = line;
    } else {
      stored.pair = true;
      stored.key = text::TrimView(line.substr(0, eq));
      stored.value = text::TrimView(line.substr(eq + 1));
    }
    current->Add(std::move(stored));
  }
}

IniFile::Section& IniFile::AddSection(std::string_view name) {
  sections_.push_back(Section{std::string(name), {}, {}});
  index_.emplace(text::AsciiUpper(name), sections_.size() - 1);  // keeps an earlier one
  return sections_.back();
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  const auto it = index_.find(text::AsciiUpper(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

std::uint32_t IniFile::KeyIndex::Hash(std::string_view key) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the upper-cased bytes
  for (char c : key) {
    h ^= static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    h *= 16777619u;
  }
  return h;
}

std::size_t IniFile::KeyIndex::Find(std::string_view key, const std::vector<Line>& lines) const {
  if (slots_.empty()) return std::string::npos;
  const std::uint32_t hash = Hash(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return std::string::npos;
    const std::size_t line = static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1;
    if (static_cast<std::uint32_t>(slot >> 32) == hash && text::EqualsNoCase(lines[line].key, key)) return line;
  }
}

void IniFile::KeyIndex::Grow(std::size_t capacity) {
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

void IniFile::KeyIndex::Add(std::size_t index, const std::vector<Line>& lines) {
  if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 16 : slots_.size() * 2);
  const std::string& key = lines[index].key;
  const std::uint32_t hash = Hash(key);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    const std::size_t line = static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1;
    if (static_cast<std::uint32_t>(slot >> 32) == hash && text::EqualsNoCase(lines[line].key, key)) return;
  }
  slots_[at] = (static_cast<std::uint64_t>(hash) << 32) | (static_cast<std::uint64_t>(index) + 1);
  ++used_;
}

void IniFile::Section::Add(Line line) {
  lines.push_back(std::move(line));
  if (lines.back().pair) keys.Add(lines.size() - 1, lines);
}

const IniFile::Line* IniFile::FindKey(const Section& section, std::string_view key) {
  const std::size_t line = section.keys.Find(key, section.lines);
  return line == std::string::npos ? nullptr : &section.lines[line];
}

IniFile::Line* IniFile::FindKey(Section& section, std::string_view key) {
  return const_cast<Line*>(FindKey(static_cast<const Section&>(section), key));
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return nullptr;
  const Line* line = FindKey(*s, key);
  return line == nullptr ? nullptr : &line->value;
}

bool IniFile::HasValue(std::string_view section, std::string_view key) const {
  return FindValue(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const std::string* value = FindValue(section, key);
  return value != nullptr ? *value : std::string(fallback);
}

namespace {

// "0x"/"0X" and at least one more character: the runtime's "$" hex form.
std::string IntegerText(std::string value) {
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
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

delphi::DateTime IniFile::ReadDateTime(std::string_view section, std::string_view key,
                                       delphi::DateTime fallback,
                                       const delphi::FormatSettings& settings) const {
  const std::string value = ReadString(section, key, "");
  delphi::DateTime result = fallback;
  if (value.empty() || !delphi::TryStrToDateTime(value, result, settings)) return fallback;
  return result;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = FindSection(section)) {
    out.reserve(s->lines.size());
    for (const Line& line : s->lines) out.push_back(line.Text());
  }
  return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  const Section* found = FindSection(section);
  Section& s = found != nullptr ? sections_[found - sections_.data()] : AddSection(section);
  if (found == nullptr) modified_ = true;
  Line line{true, std::string(key), std::string(value)};
  if (Line* existing = FindKey(s, key)) {
    if (existing->key != line.key || existing->value != line.value) {
      *existing = std::move(line);
      modified_ = true;
    }
    return;
  }
  s.Add(std::move(line));
  modified_ = true;
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::ToText() const {
  std::string out;
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const Line& line : s.lines) out += line.Text() + "\r\n";
    out += "\r\n";
  }
  return out;
}

}  // namespace kv::ini
