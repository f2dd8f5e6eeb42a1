// Arbitrary bytes as a ZIP archive: the directory is read and every entry
// inflated in memory; only ZipError may come out. Inputs starting with 'Z'
// are first made into a well-formed archive (names and contents from the
// input) with one byte changed where the input says, so the fuzzer reaches
// the entry data without having to find the structure itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ZipArchive.h"
#include "ZipArchiveWriter.h"

namespace {

std::string Structured(const std::string& in) {
  // 'Z', two bytes of position, one byte of xor, then "name\0data\0name\0data...".
  if (in.size() < 4) return in;
  const std::size_t pos = static_cast<unsigned char>(in[1]) | (static_cast<unsigned char>(in[2]) << 8);
  const char flip = in[3];
  std::vector<kv::zip::ZipWriterEntry> entries;
  std::size_t at = 4;
  while (at < in.size() && entries.size() < 8) {
    const std::size_t nameEnd = in.find('\0', at);
    if (nameEnd == std::string::npos) break;
    std::size_t dataEnd = in.find('\0', nameEnd + 1);
    if (dataEnd == std::string::npos) dataEnd = in.size();
    entries.push_back({in.substr(at, nameEnd - at), in.substr(nameEnd + 1, dataEnd - nameEnd - 1),
                       (entries.size() % 2) == 0, false});
    at = dataEnd + 1;
  }
  std::string zip = kv::zip::WriteZip(entries);
  if (!zip.empty()) zip[pos % zip.size()] ^= flip;
  return zip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::zip::ZipLimits limits;
  limits.maxEntrySize = 1 << 20;
  limits.maxTotalSize = 4 << 20;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.empty() && bytes[0] == 'Z') bytes = Structured(bytes);
  try {
    auto archive = kv::zip::ZipArchive::OpenMemory(std::move(bytes), limits);
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
      (void)kv::zip::SafeEntryPath(archive.Entries()[i].name);
      try {
        (void)archive.ReadEntry(i);
      } catch (const kv::zip::ZipError&) {
      }
    }
  } catch (const kv::zip::ZipError&) {
  }
  return 0;
}
