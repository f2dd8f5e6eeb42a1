/*
 * Reads ZIP archives from a file or from memory and unpacks them, through one byte source that
 * both kinds implement with bounds-checked random reads. Construction reads the end record and the
 * central directory into the entry list at once, enforcing the limits and refusing multi-disk and
 * ZIP64 archives, so every later call works from that checked list. Inflate reads one entry's
 * local header and data and streams stored or Deflate data in 64 KiB pieces into a sink while
 * counting bytes and building the CRC. ReadEntry collects that output into a string, and
 * ExtractAll writes it to files. ExtractAll checks free space and every name first, records what
 * it creates and, on a stop request, removes it again or hands it over.
 */
#include "ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

#include "FileNameRules.h"
#include "SystemErrors.h"
#include "TextEncoding.h"

namespace kv::zip {
namespace {

// ZIP signatures of the local header, the central directory header and the end of central
// directory record, compared with values read little-endian by U32.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
// Fixed size of the end record without its comment; the comment can add up to 0xFFFF bytes, which
// bounds the tail that ReadDirectory searches.
constexpr std::size_t kEndSize = 22;
// Piece size for reading entry data and for inflate output, so memory stays bounded whatever an
// entry's size.
constexpr std::size_t kChunk = 64 * 1024;

// UTF-16 values for bytes 0x80 to 0xFF, indexed by the byte minus 0x80; bytes below 0x80 are taken
// as they are in Cp437ToUtf8.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Little-endian readers, as ZIP stores its numbers; the caller must already have checked that 2 or
// 4 bytes exist at p.
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Entry names are UTF-8, so the path is built from their UTF-16 form rather than from the narrow
// bytes.
std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(text::Utf8ToUtf16(utf8));
}

}  // namespace

namespace detail {

// Each read is bounds-checked, so a corrupt offset or size taken from the archive gives false
// instead of a short or stray read.
struct ZipSource {
  virtual ~ZipSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly n bytes at the offset; false when they are not there.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
};

}  // namespace detail

namespace {

// Holds the whole archive in memory, as OpenMemory passes it.
class MemorySource : public detail::ZipSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    // Written as n > size - offset rather than offset + n > size, so a huge n read from the
    // archive cannot wrap around.
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, n);
    return true;
  }

 private:
  std::string bytes_;
};

class FileSource : public detail::ZipSource {
 public:
  // Measures the file once by seeking to its end; a failed open leaves size_ at 0 and Good()
  // false, which OpenFile checks.
  explicit FileSource(const std::filesystem::path& path) : in_(path, std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    auto end = in_.tellg();
    // tellg gives -1 on failure, which is taken as an empty file.
    size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  bool Good() const { return static_cast<bool>(in_); }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    // An earlier short read leaves eof or fail bits that would make every later seek and read
    // fail, so they are cleared first.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
    // gcount tells how many bytes were delivered; anything short of n counts as missing.
    return static_cast<std::size_t>(in_.gcount()) == n;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

}  // namespace

// Widens each byte to one UTF-16 unit and converts the whole name once; for example, the bytes 'A'
// and 0x80 give 'A' followed by kCp437High[0].
std::string Cp437ToUtf8(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  for (unsigned char c : bytes) wide.push_back(c < 0x80 ? static_cast<char16_t>(c) : kCp437High[c - 0x80]);
  return text::Utf16ToUtf8(wide);
}

// A single refused part empties the whole result, so callers only test for emptiness. For example,
// "a//./b\\c" gives a, b and c, while "./" gives an empty list and counts as unsafe.
std::vector<std::string> SafeEntryPath(std::string_view name) {
  std::vector<std::string> parts;
  // An empty name names nothing; a leading slash or backslash makes it absolute.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
  std::size_t start = 0;
  // The <= takes the text after the last separator too. A trailing separator yields a final empty
  // part, which is skipped, and then start passes the size and ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // Empty and "." parts stay where they are; every other part is a name
    // of its own ("..", a drive, a device, a trailing dot refused).
    if (!part.empty() && part != ".") {
      if (!names::IsSafeNamePart(part)) return {};
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// Only OpenFile and OpenMemory build an archive, and the directory is read here, so every archive
// object holds a checked entry list.
ZipArchive::ZipArchive(std::unique_ptr<detail::ZipSource> source, std::string label, ZipLimits limits)
    : source_(std::move(source)), label_(std::move(label)), limits_(limits) {
  ReadDirectory();
}

// Defaulted here rather than in the header, because unique_ptr needs ZipSource complete to destroy
// it.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipArchive ZipArchive::OpenFile(const std::filesystem::path& path, ZipLimits limits) {
  auto source = std::make_unique<FileSource>(path);
  std::string label = text::Utf16ToUtf8(path.u16string());
  // Thrown before construction, so a missing or unreadable file is reported as an open failure and
  // not as a bad archive.
  if (!source->Good()) throw ZipError(sys::FileFailureText(sys::FileOperation::Open, label, sys::LastError()));
  return ZipArchive(std::move(source), label, limits);
}

ZipArchive ZipArchive::OpenMemory(std::string bytes, ZipLimits limits) {
  // Errors about an archive held in memory name it by this fixed label.
  return ZipArchive(std::make_unique<MemorySource>(std::move(bytes)), "(memory)", limits);
}

// Searches backwards for the end record, because a comment of unknown length may follow it; the
// match nearest the end wins. For example, a 1000-byte file reads all 1000 bytes (fewer than 22 +
// 65535) and looks first at index 978.
void ZipArchive::ReadDirectory() {
  const std::uint64_t size = source_->Size();
  if (size < kEndSize) throw ZipError("Nem ZIP csomag (t\xC3\xBAl r\xC3\xB6vid): " + label_);
  const std::uint64_t tail = std::min<std::uint64_t>(size, kEndSize + 0xFFFF);
  std::string buf(static_cast<std::size_t>(tail), '\0');
  if (!source_->ReadAt(size - tail, buf.data(), buf.size()))
    throw ZipError("A ZIP csomag nem olvashat\xC3\xB3: " + label_);
  const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
  std::int64_t at = -1;
  // Starting at tail - kEndSize keeps each 4-byte read and the 22-byte record inside the buffer.
  for (std::int64_t i = static_cast<std::int64_t>(tail - kEndSize); i >= 0; --i) {
    if (U32(b + i) == kEndSig) {
      at = i;
      break;
    }
  }
  if (at < 0) throw ZipError("Nem ZIP csomag (nincs k\xC3\xB6zponti k\xC3\xB6nyvt\xC3\xA1ra): " + label_);
  const unsigned char* e = b + at;
  // Absolute file position of the end record; the central directory must end at or before it.
  const std::uint64_t endPos = size - tail + static_cast<std::uint64_t>(at);
  const std::uint16_t disk = U16(e + 4), cdDisk = U16(e + 6);
  const std::uint16_t count = U16(e + 10);
  const std::uint32_t cdSize = U32(e + 12), cdOffset = U32(e + 16);
  // All-ones fields mean the real values sit in a ZIP64 record, which is not read.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu)
    throw ZipError("A ZIP64 csomag nem t\xC3\xA1mogatott: " + label_);
  if (disk != 0 || cdDisk != 0)
    throw ZipError("A t\xC3\xB6" "bbk\xC3\xB6tetes ZIP csomag nem t\xC3\xA1mogatott: " + label_);
  if (count > limits_.maxEntries) throw ZipError("T\xC3\xBAl sok bejegyz\xC3\xA9s a ZIP csomagban: " + label_);
  // Summed in 64 bits, so two 32-bit values cannot wrap.
  if (static_cast<std::uint64_t>(cdOffset) + cdSize > endPos)
    throw ZipError(
        "S\xC3\xA9r\xC3\xBClt ZIP csomag (a k\xC3\xB6zponti k\xC3\xB6nyvt\xC3\xA1r "
        "a f\xC3\xA1jlon k\xC3\xADv\xC3\xBCl esik): " +
        label_);

  // The whole directory is read at once; its size is bounded by the file, as checked above.
  std::string cd(cdSize, '\0');
  if (cdSize > 0 && !source_->ReadAt(cdOffset, cd.data(), cd.size()))
    throw ZipError("A ZIP csomag k\xC3\xB6zponti k\xC3\xB6nyvt\xC3\xA1ra nem olvashat\xC3\xB3: " + label_);
  const auto* c = reinterpret_cast<const unsigned char*>(cd.data());
  std::size_t pos = 0;
  std::uint64_t total = 0;
  entries_.clear();
  entries_.reserve(count);
  // Each record has 46 fixed bytes followed by the name, extra field and comment, and pos advances
  // past all four. Each step is checked against the bytes left, so a false length throws instead
  // of reading past cd.
  for (std::uint16_t i = 0; i < count; ++i) {
    if (cd.size() - pos < 46 || U32(c + pos) != kCentralSig)
      throw ZipError("S\xC3\xA9r\xC3\xBClt ZIP csomag (a k\xC3\xB6zponti k\xC3\xB6nyvt\xC3\xA1r " +
                     std::to_string(i) + ". bejegyz\xC3\xA9se): " + label_);
    const unsigned char* h = c + pos;
    ZipEntry entry;
    entry.flags = U16(h + 8);
    entry.method = U16(h + 10);
    entry.crc32 = U32(h + 16);
    entry.compressedSize = U32(h + 20);
    entry.uncompressedSize = U32(h + 24);
    const std::size_t nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
    entry.localHeaderOffset = U32(h + 42);
    // The subtraction cannot wrap, because the check above left at least 46 bytes.
    if (cd.size() - pos - 46 < nameLen + extraLen + commentLen)
      throw ZipError("S\xC3\xA9r\xC3\xBClt ZIP csomag (a k\xC3\xB6zponti k\xC3\xB6nyvt\xC3\xA1r " +
                     std::to_string(i) + ". bejegyz\xC3\xA9se): " + label_);
    std::string_view rawName(cd.data() + pos + 46, nameLen);
    // Flag bit 0x800 marks a UTF-8 name, which is kept as it is and validated below; any other
    // name is converted from code page 437.
    entry.name = (entry.flags & 0x800) ? std::string(rawName) : Cp437ToUtf8(rawName);
    if ((entry.flags & 0x800) && !text::IsValidUtf8(entry.name))
      throw ZipError("A ZIP bejegyz\xC3\xA9s neve nem \xC3\xA9rv\xC3\xA9nyes UTF-8: " + label_);
    // Whether an entry is a folder is taken from the raw name's trailing separator.
    entry.isDirectory = !rawName.empty() && (rawName.back() == '/' || rawName.back() == '\\');
    // Limits are checked against the declared sizes, and Inflate refuses output beyond them, so
    // these values also bound what is written.
    if (entry.uncompressedSize > limits_.maxEntrySize)
      throw ZipError("T\xC3\xBAl nagy ZIP bejegyz\xC3\xA9s: " + entry.name + " (" + label_ + ")");
    // For example, with the default limits, five entries of exactly 1 GiB each pass the per-entry
    // check, but the fifth brings the total to 5 GiB, over 4 GiB, and throws.
    total += entry.uncompressedSize;
    if (total > limits_.maxTotalSize) throw ZipError("A ZIP csomag kibontva t\xC3\xBAl nagy: " + label_);
    pos += 46 + nameLen + extraLen + commentLen;
    entries_.push_back(std::move(entry));
  }
}

// Streams one entry's output to sink(data, n, written so far). The data start comes from the local
// header, whose name and extra lengths may differ from the central ones. A throw can come after
// some pieces have already reached the sink.
template <class Sink>
void ZipArchive::Inflate(const ZipEntry& entry, Sink&& sink) {
  const std::string what = entry.name + " (" + label_ + ")";
  // Flag bit 0 marks an encrypted entry.
  if (entry.flags & 1) throw ZipError("Titkos\xC3\xADtott ZIP bejegyz\xC3\xA9s: " + what);
  if (entry.method != 0 && entry.method != 8)
    throw ZipError("Nem t\xC3\xA1mogatott ZIP t\xC3\xB6m\xC3\xB6r\xC3\xADt\xC3\xA9si m\xC3\xB3" "d (" +
                   std::to_string(entry.method) + "): " + what);
  unsigned char lh[30];
  if (!source_->ReadAt(entry.localHeaderOffset, lh, sizeof lh) || U32(lh) != kLocalSig)
    throw ZipError("S\xC3\xA9r\xC3\xBClt ZIP csomag (helyi fejl\xC3\xA9" "c): " + what);
  // The local header has 30 fixed bytes, with its name length at offset 26 and its extra length at
  // 28.
  const std::uint64_t dataStart = entry.localHeaderOffset + 30 + U16(lh + 26) + U16(lh + 28);
  // Checked by subtraction, so dataStart + compressedSize cannot wrap.
  if (dataStart > source_->Size() || entry.compressedSize > source_->Size() - dataStart)
    throw ZipError(
        "S\xC3\xA9r\xC3\xBClt ZIP csomag (a bejegyz\xC3\xA9s adatai "
        "a f\xC3\xA1jlon k\xC3\xADv\xC3\xBCl esnek): " + what);
  // Stored data is passed on byte for byte, so both sizes must agree.
  if (entry.method == 0 && entry.compressedSize != entry.uncompressedSize)
    throw ZipError("S\xC3\xA9r\xC3\xBClt ZIP csomag (a t\xC3\xA1rolt m\xC3\xA9retek elt\xC3\xA9rnek): " + what);

  std::string in(kChunk, '\0'), out(kChunk, '\0');
  std::uint64_t remaining = entry.compressedSize, offset = dataStart, written = 0;
  uLong crc = crc32(0, nullptr, 0);
  // Every output byte passes through here: bytes beyond the declared size are refused before the
  // sink sees them. For example, with 100 declared and pieces of 64 and 40, the second piece finds
  // 36 left and throws.
  auto emit = [&](const char* data, std::size_t n) {
    if (n > entry.uncompressedSize - written)
      throw ZipError("A ZIP bejegyz\xC3\xA9s nagyobb a megadottn\xC3\xA1l: " + what);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
    written += n;
    sink(data, n, written);
  };

  if (entry.method == 0) {
    while (remaining > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
      if (!source_->ReadAt(offset, in.data(), n))
        throw ZipError("A ZIP bejegyz\xC3\xA9s nem olvashat\xC3\xB3: " + what);
      offset += n;
      remaining -= n;
      emit(in.data(), n);
    }
  } else {
    // Negative window bits select raw Deflate, as ZIP stores it without a zlib header or trailer.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ZipError("A kibont\xC3\xA1s nem ind\xC3\xADthat\xC3\xB3: " + what);
    // Ends the inflate state on every way out, including throws from the sink.
    struct End {
      z_stream* z;
      ~End() { inflateEnd(z); }
    } end{&z};
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      // New input is read only when zlib has used up the previous piece; running out of entry data
      // before the stream ends means the data is cut short.
      if (z.avail_in == 0) {
        if (remaining == 0)
          throw ZipError("A ZIP bejegyz\xC3\xA9s adatai id\xC5\x91 el\xC5\x91tt v\xC3\xA9get \xC3\xA9rnek: " + what);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
        if (!source_->ReadAt(offset, in.data(), n))
          throw ZipError("A ZIP bejegyz\xC3\xA9s nem olvashat\xC3\xB3: " + what);
        offset += n;
        remaining -= n;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(n);
      }
      // The whole output buffer is offered each round and its output emitted at once, so the
      // buffer can be reused.
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END)
        throw ZipError("S\xC3\xA9r\xC3\xBClt t\xC3\xB6m\xC3\xB6r\xC3\xADtett adat a ZIP bejegyz\xC3\xA9sben: " + what);
      const std::size_t produced = out.size() - z.avail_out;
      if (produced > 0) emit(out.data(), produced);
    }
  }
  // Catches output shorter than declared; longer output was already refused in emit.
  if (written != entry.uncompressedSize)
    throw ZipError("A ZIP bejegyz\xC3\xA9s r\xC3\xB6videbb a megadottn\xC3\xA1l: " + what);
  // crc32 returns a uLong, which may be wider than the stored 32 bits.
  if (static_cast<std::uint32_t>(crc) != entry.crc32) throw ZipError("CRC hiba a ZIP bejegyz\xC3\xA9sben: " + what);
}

// at() throws std::out_of_range for a bad index; a folder entry gives an empty string without
// reading anything.
std::string ZipArchive::ReadEntry(std::size_t index) {
  const ZipEntry& entry = entries_.at(index);
  std::string result;
  if (entry.isDirectory) return result;
  Inflate(entry, [&](const char* data, std::size_t n, std::uint64_t) { result.append(data, n); });
  return result;
}

std::optional<std::uint64_t> SystemFreeSpace(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder still to be made lies on the drive of its nearest existing parent.
  std::filesystem::path existing = folder;
  while (!existing.empty() && !std::filesystem::exists(existing, ec) && existing != existing.parent_path())
    existing = existing.parent_path();
  const std::filesystem::space_info space = std::filesystem::space(existing, ec);
  if (ec || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return static_cast<std::uint64_t>(space.available);
}

std::uint64_t ZipArchive::UnpackedSize() const {
  std::uint64_t total = 0;
  for (const ZipEntry& entry : entries_) total += entry.uncompressedSize;  // bounded by the limits
  return total;
}

// Runs the options form with only the progress set, so the default SystemFreeSpace check still
// applies; with no stopRequested it cannot return false.
void ZipArchive::ExtractAll(const std::filesystem::path& destFolder, const ZipProgress& progress) {
  ZipExtractOptions options;
  options.progress = progress;
  ExtractAll(destFolder, options);
}

namespace {

// What one unpacking made, so that a stopped one takes it all back.
class MadeOnDisk {
 public:
  // Creates the folder with its parents, remembering those that were missing.
  bool MakeFolder(const std::filesystem::path& folder) {
    // Collects, from the folder upwards, every path that does not exist yet. After creating them
    // it records, top first, those that are now folders, so a backward walk removes the deepest
    // first. For example, D:\t\x\y with only D:\t existing records D:\t\x, then D:\t\x\y.
    std::error_code ec;
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
      missing.push_back(p);
      // A root is its own parent, so the walk stops there.
      if (p == p.parent_path()) break;
    }
    std::filesystem::create_directories(folder, ec);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (std::filesystem::is_directory(*it, ec)) folders_.push_back(*it);
    // True when the folder exists as a folder, whether made now or before.
    return std::filesystem::is_directory(folder, ec);
  }
  void AddFile(const std::filesystem::path& file) { files_.push_back(file); }
  // Files go in reverse order of making, then folders deepest first; failures are ignored through
  // ec.
  void RemoveAll(const std::function<void()>& beforeEach) {
    std::error_code ec;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      if (beforeEach) beforeEach();
      std::filesystem::remove(*it, ec);
    }
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
      if (beforeEach) beforeEach();
      std::filesystem::remove(*it, ec);  // empty ones only
    }
  }
  // In the order RemoveAll takes them.
  void HandOver(std::vector<std::filesystem::path>& out) {
    out.insert(out.end(), files_.rbegin(), files_.rend());
    out.insert(out.end(), folders_.rbegin(), folders_.rend());
  }

 private:
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> folders_;
};

// Thrown inside the inflate sink or the entry loop to unwind out of both; ExtractAll catches it
// and it never leaves there.
struct StopRequested {};

}  // namespace

bool ZipArchive::ExtractAll(const std::filesystem::path& destFolder, const ZipExtractOptions& options) {
  std::error_code ec;
  // The room it needs is known before anything is made: a drive filled up
  // halfway would leave a broken program behind and the system short of space.
  if (options.freeSpace) {
    const std::uint64_t needed = UnpackedSize();
    const std::optional<std::uint64_t> free = options.freeSpace(destFolder);
    if (free && *free < needed)
      throw ZipError("Nincs elég szabad hely a(z) \"" + label_ + "\" kicsomagolásához: a tartalma " +
                     std::to_string(needed) + " bájt, a(z) \"" + text::Utf16ToUtf8(destFolder.u16string()) +
                     "\" meghajtóján csak " + std::to_string(*free) + " bájt szabad.");
  }
  // Records the destination's missing parents too, so a take-back also removes the folders made
  // for the destination itself.
  MadeOnDisk made;
  if (!made.MakeFolder(destFolder))
    throw ZipError(sys::FolderFailureText(text::Utf16ToUtf8(destFolder.u16string()), 0));
  // Every name is checked before the first file is written: an archive
  // with one name that cannot be a file here leaves nothing behind.
  for (const ZipEntry& entry : entries_) {
    if (SafeEntryPath(entry.name).empty())
      throw ZipError("Nem biztons\xC3\xA1gos ZIP bejegyz\xC3\xA9sn\xC3\xA9v: \"" + entry.name + "\" (" + label_ + ")");
  }
  // An unset stopRequested means no stop.
  auto stopped = [&options] { return options.stopRequested && options.stopRequested(); };
  try {
    for (const ZipEntry& entry : entries_) {
      if (stopped()) throw StopRequested{};
      const auto parts = SafeEntryPath(entry.name);
      std::filesystem::path target = destFolder;
      // Only checked parts are joined, which keeps the target under destFolder.
      for (const auto& part : parts) target /= PathOf(part);
      const std::string targetText = text::Utf16ToUtf8(target.u16string());
      if (entry.isDirectory) {
        if (!made.MakeFolder(target)) throw ZipError(sys::FolderFailureText(targetText, 0));
        continue;
      }
      // The result is not checked here; a parent that could not be made shows up when the file
      // fails to open below.
      made.MakeFolder(target.parent_path());
      // An existing file is written over; one that cannot be opened so (a
      // read-only one) is removed first. Asking first would cost a look
      // through the whole folder for every new file where names compare
      // without case on a file system that has it (Wine).
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      if (!out) {
        std::filesystem::remove(target, ec);
        out.open(target, std::ios::binary | std::ios::trunc);
      }
      if (!out) throw ZipError(sys::FileFailureText(sys::FileOperation::Create, targetText, sys::LastError()));
      // Recorded once the file is open, so a take-back also removes a file that this run wrote
      // over.
      made.AddFile(target);
      try {
        if (options.progress) options.progress(entry, 0);
        // Writes each piece, reports the count so far, and checks for a stop between pieces.
        Inflate(entry, [&](const char* data, std::size_t n, std::uint64_t written) {
          out.write(data, static_cast<std::streamsize>(n));
          if (!out) throw ZipError(sys::FileFailureText(sys::FileOperation::Write, targetText, sys::LastError()));
          if (options.progress) options.progress(entry, written);
          if (stopped()) throw StopRequested{};
        });
        out.flush();
        // The error code is taken after the flush, before close, and preferred to one read after
        // close.
        const unsigned long code = out ? 0 : sys::LastError();
        out.close();
        if (!out)
          throw ZipError(sys::FileFailureText(sys::FileOperation::Write, targetText, code ? code : sys::LastError()));
      } catch (...) {
        out.close();
        std::filesystem::remove(target, ec);
        throw;
      }
    }
  } catch (const StopRequested&) {
    // Only a stop takes back earlier files and folders; a ZipError leaves them in place.
    if (options.handOverOnStop)
      made.HandOver(*options.handOverOnStop);
    else
      made.RemoveAll(options.whileTakingBack);
    return false;
  }
  return true;
}

}  // namespace kv::zip
