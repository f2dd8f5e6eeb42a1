// kvpack: makes a package archive from a folder, for the sample packages and
// the main job. Every file under the folder becomes an entry named by its
// path below the folder (backslashes, code page 1250, after an optional
// prefix), dated with its last-write time; a "FILE:LIST" entry ends it.
//
//   kvpack <out.dat> <source folder> [--volume-size N] [--prefix TEXT]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "FilePath.h"
#include "TextEncoding.h"

namespace fs = std::filesystem;
using kv::testkit::ArchiveWriter;

namespace {

// Pairs a file on disk with the name it gets inside the archive, already converted to code page
// 1250 bytes.
struct Entry {
  fs::path path;
  std::string storedName;
};

int32_t DosTimeOf(const fs::path& file) {
  const auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  // localtime returns a pointer to shared static storage, so the struct is copied out at once.
  const std::tm tm = *std::localtime(&t);
  // A DOS date stores the year as an offset from 1980 in seven bits, so it can only hold
  // 1980..2107. A file dated 1975 is stamped as 1980.
  const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  return ArchiveWriter::DosTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::vector<Entry> Collect(const fs::path& root, const std::string& prefix) {
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Folders, links to folders and other non-regular entries get no archive entry.
    if (!item.is_regular_file()) continue;
    std::string name = prefix;
    bool first = true;
    // Parts are joined with backslashes after the prefix, but no separator is added after the
    // prefix itself. With prefix "pkg\" the file sub/a.txt becomes "pkg\sub\a.txt"; with prefix
    // "pkg" it becomes "pkgsub\a.txt".
    for (const auto& part : item.path().lexically_relative(root)) {
      if (!first) name += '\\';
      name += kv::Utf8FromPath(part);
      first = false;
    }
    entries.push_back({item.path(), kv::text::Utf8ToCp1250(name)});
  }
  // Sorting the converted bytes makes the entry order independent of the directory walk.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.storedName < b.storedName; });
  return entries;
}

int Usage() {
  std::fprintf(stderr, "usage: kvpack <out.dat> <source folder> [--volume-size N] [--prefix TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string out = argv[1];
  const fs::path source(argv[2]);
  kv::testkit::ArchiveOptions options;
  std::string prefix;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given without its value falls through to Usage, which exits with code 2.
    if (arg == "--volume-size" && i + 1 < argc) {
      options.volumeSize = std::stoull(argv[++i]);
    } else if (arg == "--prefix" && i + 1 < argc) {
      prefix = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!fs::is_directory(source)) {
    std::fprintf(stderr, "kvpack: %s is not a folder\n", argv[2]);
    return 1;
  }

  try {
    const std::vector<Entry> entries = Collect(source, prefix);
    ArchiveWriter writer(out, options);
    kv::testkit::FileOptions fileOptions;
    fileOptions.blocks = kv::testkit::BlockKind::Smallest;
    std::vector<std::string> names;
    std::vector<char> chunk(1 << 20);
    uint64_t bytes = 0;
    for (const auto& entry : entries) {
      std::ifstream in(entry.path, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read " + kv::Utf8FromPath(entry.path));
      writer.BeginFile(entry.storedName, DosTimeOf(entry.path), fileOptions);
      // The last partial read fails yet leaves gcount above zero, so the tail is still written. A
      // 2.5 MiB file is read as two full chunks and one of 0.5 MiB.
      while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        writer.Write(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
        bytes += static_cast<uint64_t>(in.gcount());
      }
      writer.EndFile();
      names.push_back(entry.storedName);
    }
    // The list is written after every entry and keeps the same sorted order.
    writer.AddFileList(names);
    const auto volumes = writer.Finish();
    std::printf("%zu files, %llu bytes, %zu volume(s)\n", entries.size(),
                static_cast<unsigned long long>(bytes), volumes.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvpack: %s\n", e.what());
    return 1;
  }
  return 0;
}
