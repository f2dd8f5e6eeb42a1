/*
 * Builds a fixed benchmark package archive. MakeArchive asks ContentSource::FileSize for each
 * file's length and fills the file with ContentSource::Next in pieces, passing them to an
 * ArchiveWriter set to the smallest blocks and level 1. Both methods draw from one mt19937 seeded
 * with 42, so every run writes the same bytes. The returned info holds the stored names in order,
 * the file count, the content total and the packed size on disk.
 */
#include "BenchArchive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ArchiveWriter.h"

namespace kv::bench {

// Content of three kinds: text that packs well, records that pack somewhat,
// and noise that is stored as it is.
std::string ContentSource::Next(std::size_t size) {
  std::string s;
  s.reserve(size);
  // Half of the calls give text (0–4), three in ten give records (5–7), and two in ten give noise
  // (8–9).
  const unsigned kind = random_() % 10;
  if (kind < 5) {
    static const char* words[] = {"számla ", "könyvelés ", "főkönyv ", "partner ", "2025 ",
                                  "ÁFA ", "egyenleg ", "bizonylat ", "\r\n", "Kelvora "};
    while (s.size() < size) {
      s += words[random_() % 10];
      if (random_() % 8 == 0) s += std::to_string(random_() % 100000);
    }
  } else if (kind < 8) {
    std::uint32_t value = random_();
    while (s.size() < size) {
      value += random_() % 64;
      // Each record is four host-order bytes of a slowly rising counter, then four bytes all 0, 1
      // or 2.
      s.append(reinterpret_cast<const char*>(&value), 4);
      s.append(4, static_cast<char>(random_() % 3));
    }
  } else {
    while (s.size() < size) {
      const std::uint32_t r = random_();
      s.append(reinterpret_cast<const char*>(&r), 4);
    }
  }
  // The loops can run past `size` by up to a word and a number, so the string is cut back to
  // exactly `size`.
  s.resize(size);
  return s;
}

std::size_t ContentSource::FileSize() {
  // Mostly small files, some large ones, as in a program year's package.
  const unsigned pick = random_() % 100;
  // 60% of files fall in 1024 to 66559 bytes, 30% in 64 KiB up to 1 MiB + 64 KiB, and the rest in
  // 1 MiB up to 9 MiB.
  if (pick < 60) return 1024 + random_() % (64 * 1024);
  if (pick < 90) return 64 * 1024 + random_() % (1024 * 1024);
  return 1024 * 1024 + random_() % (8 * 1024 * 1024);
}

ArchiveInfo MakeArchive(const std::string& path, std::uint64_t contentBytes) {
  ContentSource source(42);
  testkit::FileOptions options;
  options.blocks = testkit::BlockKind::Smallest;
  options.level = 1;  // the packer's "fastest" setting
  ArchiveInfo info;
  testkit::ArchiveWriter writer(path);
  while (info.contentBytes < contentBytes) {
    // The last file is cut short so the total lands exactly on contentBytes. For example, with a
    // target of 100000, a draw of 70000 is kept; a next draw of 50000 becomes 30000 and the loop
    // ends.
    const std::size_t size = std::min<std::uint64_t>(source.FileSize(), contentBytes - info.contentBytes);
    char name[64];
    std::snprintf(name, sizeof name, "C:\\Bench\\f%05d.bin", info.files++);
    info.names.push_back(name);
    writer.BeginFile(name, testkit::ArchiveWriter::DosTime(2025, 1, 15, 10, 22, 4), options);
    for (std::size_t done = 0; done < size;) {
      // Pieces are at most 1 MiB, and each piece draws its own kind, so a large file mixes kinds.
      const std::size_t piece = std::min<std::size_t>(size - done, 1 << 20);
      writer.Write(source.Next(piece));
      done += piece;
    }
    writer.EndFile();
    info.contentBytes += size;
  }
  writer.Finish();
  info.packedBytes = std::filesystem::file_size(path);
  return info;
}

}  // namespace kv::bench
