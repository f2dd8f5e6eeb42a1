/*
 * Builds a whole ZIP archive in memory. For each entry it writes a local header and the data,
 * raw-deflated or stored, while collecting the matching central directory record that points at
 * that header's offset. It then appends the directory and the end record. Sizes, offsets and
 * counts go into the 16- and 32-bit fields as given, with no ZIP64 form.
 */
#include "ZipArchiveWriter.h"

#include <zlib.h>

#include <cstdint>

namespace kv::zip {

namespace {

// Little-endian, low byte first, as ZIP stores its numbers.
void Put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Raw Deflate at level 9, without a zlib wrapper, done in one Z_FINISH call. The buffer is sized
// by deflateBound so that one call can finish, then trimmed to total_out.
std::string RawDeflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string WriteZip(const std::vector<ZipWriterEntry>& entries) {
  std::string zip, central;
  for (const auto& e : entries) {
    const std::string body = e.deflate ? RawDeflate(e.data) : e.data;
    // The CRC covers the uncompressed data, as the reader checks it after inflating.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    const unsigned flags = e.utf8Flag ? 0x800 : 0;
    // Offset of this local header, repeated in the central record so that a reader can find it.
    const auto offset = static_cast<std::uint32_t>(zip.size());
    Put32(zip, 0x04034b50);
    Put16(zip, 20);
    Put16(zip, flags);
    Put16(zip, e.deflate ? 8 : 0);
    // Zero modification time and date.
    Put32(zip, 0);
    Put32(zip, crc);
    Put32(zip, static_cast<std::uint32_t>(body.size()));
    Put32(zip, static_cast<std::uint32_t>(e.data.size()));
    Put16(zip, static_cast<unsigned>(e.name.size()));
    Put16(zip, 0);
    zip += e.name;
    zip += body;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.deflate ? 8 : 0);
    Put32(central, 0);
    Put32(central, crc);
    Put32(central, static_cast<std::uint32_t>(body.size()));
    Put32(central, static_cast<std::uint32_t>(e.data.size()));
    Put16(central, static_cast<unsigned>(e.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += e.name;
  }
  const auto cdOffset = static_cast<std::uint32_t>(zip.size());
  zip += central;
  // End record: disk numbers 0, the entry count twice, the directory's size and offset, and no
  // comment.
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, static_cast<unsigned>(entries.size()));
  Put16(zip, static_cast<unsigned>(entries.size()));
  Put32(zip, static_cast<std::uint32_t>(central.size()));
  Put32(zip, cdOffset);
  Put16(zip, 0);
  return zip;
}

}  // namespace kv::zip
