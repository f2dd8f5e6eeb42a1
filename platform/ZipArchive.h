// Reading ZIP archives: the bootstrapper's installer package arrives as one and
// is unpacked whole into the year's temporary folder. Stored and Deflate
// entries only; every entry is CRC-checked, sizes are bounded and no entry can
// be written outside the destination folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::zip {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipEntry {
  std::string name;  // UTF-8, as stored (code page 437 unless the UTF-8 flag is set)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 Deflate
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint64_t localHeaderOffset = 0;
  bool isDirectory = false;
};

struct ZipLimits {
  std::uint64_t maxEntrySize = 1ull << 30;  // uncompressed bytes of one entry
  std::uint64_t maxTotalSize = 4ull << 30;  // uncompressed bytes of the whole archive
  std::size_t maxEntries = 65535;
};

// Called while an entry is unpacked: the entry and the bytes written so far.
using ZipProgress = std::function<void(const ZipEntry&, std::uint64_t position)>;

// The free bytes of the drive that holds `folder`; empty when the system
// cannot tell (the unpacking then goes on without the check).
using ZipFreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;
std::optional<std::uint64_t> SystemFreeSpace(const std::filesystem::path& folder);

// How an unpacking runs besides the archive: its progress, a stop request
// (asked between entries and between the pieces of one) and the free space
// of the target's drive.
struct ZipExtractOptions {
  ZipProgress progress;
  std::function<bool()> stopRequested;
  // Called before each file or folder a stopped unpacking takes back: the
  // removal of many thousand files takes seconds, and the caller's window
  // is served meanwhile.
  std::function<void()> whileTakingBack;
  // When set, a stopped unpacking removes nothing itself: what it made is
  // handed over here in the order to remove it (files last made first, then
  // the folders it made, deepest first), so the caller can answer the stop
  // at once and take it back afterwards. Removing thousands of files costs
  // about as long as writing them.
  std::vector<std::filesystem::path>* handOverOnStop = nullptr;
  ZipFreeSpace freeSpace = SystemFreeSpace;
};

namespace detail {
struct ZipSource;
}

// Code page 437 (the ZIP default for names) to UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);

// The relative path an entry name stands for, its parts split at "/" and "\".
// Empty for a name that would leave the destination (absolute, drive-rooted,
// "..") or names nothing, and for one with a part that cannot be a file of its
// own here (names::IsSafeNamePart: a device such as "nul.txt", a stream, a
// trailing dot).
std::vector<std::string> SafeEntryPath(std::string_view name);

class ZipArchive {
 public:
  // Reads the central directory; throws ZipError naming the file on anything
  // that is not a readable archive.
  static ZipArchive OpenFile(const std::filesystem::path& path, ZipLimits limits = {});
  static ZipArchive OpenMemory(std::string bytes, ZipLimits limits = {});

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // The entry's bytes, inflated and CRC-checked.
  std::string ReadEntry(std::size_t index);

  // Unpacks every entry under `destFolder` (created with its parents),
  // sub-folders created, existing files replaced. An unsafe name throws
  // ZipError before anything is written; a bad CRC or a size beyond the
  // limits throws ZipError, and a file that failed its check is not left
  // behind.
  void ExtractAll(const std::filesystem::path& destFolder, const ZipProgress& progress = {});
  // The same, and before the first entry is written the archive's unpacked
  // size is held against the free space of the destination's drive (too
  // little throws ZipError naming the archive, the folder and both sizes,
  // in Hungarian like every word the user reads). False when a stop request
  // ended it: every file and folder it made is removed again (or handed
  // over, see ZipExtractOptions::handOverOnStop).
  bool ExtractAll(const std::filesystem::path& destFolder, const ZipExtractOptions& options);
  // The uncompressed bytes of all entries.
  std::uint64_t UnpackedSize() const;

 private:
  ZipArchive(std::unique_ptr<detail::ZipSource> source, std::string label, ZipLimits limits);
  void ReadDirectory();
  template <class Sink>
  void Inflate(const ZipEntry& entry, Sink&& sink);

  std::unique_ptr<detail::ZipSource> source_;
  std::string label_;
  ZipLimits limits_;
  std::vector<ZipEntry> entries_;
};

}  // namespace kv::zip
