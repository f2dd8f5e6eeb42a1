#include "LogFile.h"

#include <fstream>
#include <iterator>
#include <string>

#include "TextEncoding.h"

namespace kv::files {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The file's bytes; empty for a missing file.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes that end the file's last line when it lacks a line end ("\n"
// after a lone CR, CR LF after anything else); none for an empty or missing
// file or one that ends with a line end.
std::string MissingLineEnd(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return {};
  in.seekg(-1, std::ios::end);
  const int last = in.get();
  if (last == '\n') return {};
  return last == '\r' ? "\n" : "\r\n";
}

// Whether the file begins with the UTF-8 byte-order mark.
bool MarkedUtf8(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[3] = {};
  return in.read(head, 3) && std::string_view(head, 3) == kUtf8Mark;
}

bool Write(const std::filesystem::path& path, const std::string& bytes, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

bool AppendLogLine(const std::filesystem::path& path, std::string_view utf8) noexcept {
  try {
    const std::string lineEnd = MissingLineEnd(path);
    const std::string line = std::string(utf8) + "\r\n";
    if (MarkedUtf8(path)) return Write(path, lineEnd + line, std::ios::app);
    const std::string cp1250 = text::Utf8ToCp1250OrMarkedUtf8(line);
    if (cp1250.compare(0, kUtf8Mark.size(), kUtf8Mark) != 0) return Write(path, lineEnd + cp1250, std::ios::app);
    // The code page cannot hold this line: the whole file turns into UTF-8,
    // so no line of it loses a letter.
    return Write(path, std::string(kUtf8Mark) + text::Cp1250ToUtf8(ReadAll(path)) + lineEnd + line, std::ios::trunc);
  } catch (...) {
    return false;
  }
}

}  // namespace kv::files
