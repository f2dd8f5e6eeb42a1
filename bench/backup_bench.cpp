// Unpack throughput of the package-archive reader against plain zlib inflate
// of the same blocks, measured in the same run, and the reader's peak memory
// for two archive sizes (each restore in a fresh process).
//
//   backup_bench [--size MB]        (default 200 MB of file content)
//   backup_bench --make PATH [--size MB]
//                                   only writes the archive, e.g. for a profiler
//   backup_bench --restore-only ARCHIVE DEST
//                                   one restore; prints the peak RSS in kB
//
// Figures from a sanitizer build say nothing; use a Release build.

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "BenchArchive.h"
#include "backup.h"

namespace fs = std::filesystem;
using kv::installer::TBackupFile;
using kv::bench::ArchiveInfo;
using kv::bench::MakeArchive;
using kv::testkit::ArchiveWriter;

namespace {

constexpr size_t kBlock = 16384;
constexpr int kRuns = 5;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The blocks of a one-volume archive, walked with stdio and without the
// reader, so the references inflate exactly what the reader inflates.
// onEntry(index) comes before each entry's blocks, onBlock(length, bytes)
// for each block.
template <class OnEntry, class OnBlock>
void WalkArchive(const std::string& path, OnEntry onEntry, OnBlock onBlock) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) std::abort();
  std::vector<unsigned char> buffer(1 << 16);
  std::setvbuf(in, nullptr, _IOFBF, 1 << 16);
  auto int32 = [&] {
    int32_t v = 0;  // the archive is little-endian, as this host
    if (std::fread(&v, 4, 1, in) != 1) std::abort();
    return v;
  };
  auto read = [&](size_t n) {
    if (n > buffer.size() || std::fread(buffer.data(), 1, n, in) != n) std::abort();
  };
  read(static_cast<size_t>(int32()));  // title
  int32();                             // total size
  int32();                             // spare
  for (int entry = 0;; ++entry) {
    const int32_t nameLength = int32();
    if (nameLength == 0) break;
    if (nameLength < 0) continue;
    read(static_cast<size_t>(nameLength));
    int32();  // stored time
    read(4);  // signature
    onEntry(entry);
    for (int32_t l; (l = int32()) != 0;) {
      read(static_cast<size_t>(l < 0 ? -l : l));
      onBlock(l, buffer.data());
    }
  }
  std::fclose(in);
}

// Plain zlib: one inflater reset per block, output into one 16384-byte
// buffer; stored blocks copied there. Returns the bytes produced.
class PlainInflater {
 public:
  PlainInflater() { inflateInit(&z_); }
  ~PlainInflater() { inflateEnd(&z_); }
  size_t Block(int32_t length, const unsigned char* data) {
    if (length < 0) {
      std::memcpy(out, data, static_cast<size_t>(-length));
      return static_cast<size_t>(-length);
    }
    inflateReset(&z_);
    z_.next_in = const_cast<unsigned char*>(data);
    z_.avail_in = static_cast<uInt>(length);
    z_.next_out = out;
    z_.avail_out = kBlock;
    if (inflate(&z_, Z_FINISH) != Z_STREAM_END) std::abort();
    return kBlock - z_.avail_out;
  }
  unsigned char out[kBlock];

 private:
  z_stream z_{};
};

struct Block {
  int32_t length;
  std::vector<unsigned char> bytes;
};

// Reference 1: the blocks inflated from memory.
double InflateFromMemory(const std::vector<Block>& blocks, uint64_t expected) {
  PlainInflater inflater;
  uint64_t produced = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& b : blocks) produced += inflater.Block(b.length, b.bytes.data());
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (produced != expected) std::abort();
  return seconds;
}

// Reference 2: the blocks read from the archive file and inflated; with
// dest, also written to one file per entry (a bare unpacker: no temporary
// file, no date, no checks beyond zlib's).
double InflateFromFile(const std::string& archive, const std::string& dest, uint64_t expected) {
  if (!dest.empty()) {
    fs::remove_all(dest);
    fs::create_directories(dest);
  }
  PlainInflater inflater;
  uint64_t produced = 0;
  FILE* out = nullptr;
  const auto start = std::chrono::steady_clock::now();
  WalkArchive(
      archive,
      [&](int entry) {
        if (dest.empty()) return;
        if (out != nullptr) std::fclose(out);
        out = std::fopen((dest + "/f" + std::to_string(entry)).c_str(), "wb");
      },
      [&](int32_t length, const unsigned char* data) {
        const size_t n = inflater.Block(length, data);
        if (out != nullptr && std::fwrite(inflater.out, 1, n, out) != n) std::abort();
        produced += n;
      });
  if (out != nullptr) std::fclose(out);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (produced != expected) std::abort();
  return seconds;
}

double RestoreSeconds(const std::string& archive, const std::string& dest) {
  fs::remove_all(dest);
  TBackupFile backup;
  const auto start = std::chrono::steady_clock::now();
  if (!backup.Restore(archive, dest)) std::abort();
  return Seconds(std::chrono::steady_clock::now() - start);
}

// The peak resident memory of this process (VmHWM), in kB.
long OwnPeakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Peak resident memory of a fresh process that restores the archive: the
// child reports its own high-water mark, which starts afresh at exec.
long PeakRssKb(const std::string& archive, const std::string& dest) {
  fs::remove_all(dest);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' --restore-only '" + archive + "' '" + dest + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kb = -1;
  if (std::fscanf(child, "%ld", &kb) != 1) kb = -1;
  return pclose(child) == 0 ? kb : -1;
}

double MB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--restore-only") == 0) {
    TBackupFile backup;
    if (!backup.Restore(argv[2], argv[3])) return 1;
    std::printf("%ld\n", OwnPeakRssKb());
    return 0;
  }
  uint64_t sizeMb = 200;
  std::string makeOnly;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) sizeMb = std::stoull(argv[++i]);
    if (std::strcmp(argv[i], "--make") == 0 && i + 1 < argc) makeOnly = argv[++i];
  }
  if (!makeOnly.empty()) {
    MakeArchive(makeOnly, sizeMb << 20);
    return 0;
  }
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  std::printf("note: sanitizer build; the figures below are not representative\n");
#endif
#endif

  const fs::path work = fs::temp_directory_path() / ("kv-backup-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  const std::string dest = (work / "out").string();

  const std::string big = (work / "big.dat").string();
  const ArchiveInfo info = MakeArchive(big, sizeMb << 20);
  cpu_set_t cpus;
  const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
  std::printf("cores this process may use: %d (the reader inflates on up to two)\n", cores);
  std::printf("archive: %.1f MB of content in %d files, %.1f MB packed\n", MB(info.contentBytes),
              info.files, MB(info.packedBytes));

  std::vector<Block> blocks;
  WalkArchive(
      big, [](int) {},
      [&](int32_t length, const unsigned char* data) {
        blocks.push_back({length, std::vector<unsigned char>(
                                      data, data + (length < 0 ? -length : length))});
      });
  double memoryBest = 1e9, fileBest = 1e9, unpackBest = 1e9, restoreBest = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    memoryBest = std::min(memoryBest, InflateFromMemory(blocks, info.contentBytes));
    fileBest = std::min(fileBest, InflateFromFile(big, "", info.contentBytes));
    unpackBest = std::min(unpackBest, InflateFromFile(big, dest, info.contentBytes));
    restoreBest = std::min(restoreBest, RestoreSeconds(big, dest));
  }
  blocks.clear();
  blocks.shrink_to_fit();
  const double content = MB(info.contentBytes);
  std::printf("best of %d runs, MB of content per second:\n", kRuns);
  std::printf("  zlib inflate of the same blocks, from memory       %7.1f\n", content / memoryBest);
  std::printf("  the same, reading the blocks from the archive file %7.1f\n", content / fileBest);
  std::printf("  the same, also writing the files (bare unpacker)   %7.1f\n", content / unpackBest);
  std::printf("  TBackupFile::Restore                               %7.1f\n", content / restoreBest);
  std::printf("Restore's rate as a ratio: %.2f of zlib from memory, %.2f of zlib reading the "
              "archive, %.2f of the bare unpacker\n",
              memoryBest / restoreBest, fileBest / restoreBest, unpackBest / restoreBest);

  const std::string small = (work / "small.dat").string();
  const ArchiveInfo smallInfo = MakeArchive(small, (sizeMb / 4) << 20);
  const long smallRss = PeakRssKb(small, dest);
  const long bigRss = PeakRssKb(big, dest);
  std::printf("peak RSS of a restore: %.1f MB packed -> %.1f MB; %.1f MB packed -> %.1f MB\n",
              MB(smallInfo.packedBytes), smallRss / 1024.0, MB(info.packedBytes), bigRss / 1024.0);

  fs::remove_all(work);
  return 0;
}
