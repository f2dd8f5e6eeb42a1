// Content and package archives for the benchmarks: what a program year's
// package holds (text that packs well, records that pack somewhat, noise that
// is stored as it is; mostly small files, some large ones), made from a fixed
// seed so that every run measures the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kv::bench {

class ContentSource {
 public:
  explicit ContentSource(unsigned seed) : random_(seed) {}
  // `size` bytes of one of the three kinds.
  std::string Next(std::size_t size);
  // The size of the next file.
  std::size_t FileSize();

 private:
  std::mt19937 random_;
};

struct ArchiveInfo {
  std::uint64_t contentBytes = 0;
  std::uint64_t packedBytes = 0;
  int files = 0;
  std::vector<std::string> names;  // stored names, in order
};

// A one-volume package archive of about `contentBytes` of file content,
// packed at the packer's fastest setting.
ArchiveInfo MakeArchive(const std::string& path, std::uint64_t contentBytes);

}  // namespace kv::bench
