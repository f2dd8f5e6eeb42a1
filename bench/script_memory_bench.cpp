// The script reader's memory against the script's size: the engine reads a
// download.inf the server sends, [Files] with a hundred thousand files and
// more, whole into memory. The peak of the heap (every allocation counted
// here, through operator new) while the reader loads the script, lists its
// numbered files and reads their keys, against the file's bytes; goal: at
// most 4 times. The counts are exact, so one run says it.
//   script_memory_bench <work folder>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "ExtIniFiles.h"

namespace {

std::size_t current = 0;
std::size_t peak = 0;

// The size of each block is kept in front of it, so delete knows it.
void* Allocate(std::size_t n) {
  auto* block = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
  if (block == nullptr) throw std::bad_alloc();
  *block = n;
  current += n;
  if (current > peak) peak = current;
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void Release(void* p) {
  if (p == nullptr) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  current -= *block;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

// A download.inf of `files` files with the keys the server writes for each.
std::string Script(int files) {
  std::string text = "[Configuration]\r\nTopBanner=Morvel 2025\r\n\r\n[Files]\r\nCount=" + std::to_string(files) + "\r\n";
  for (int i = 1; i <= files; ++i) {
    const std::string k = "File" + std::to_string(i) + ".";
    const std::string name = "Sablonok\\d" + std::to_string(i / 1000) + "\\f" + std::to_string(i) + ".txt";
    text += k + "CompID=1\r\n" + k + "SourceFile=" + name + "\r\n" + k + "TargetFile=$DefaultDestination$\\2025\\" +
            name + "\r\n" + k + "FileSize=1024\r\n" + k + "FileTime=1513763338\r\n" + k + "FileUpdateRule=2\r\n" + k +
            "ModuleVersion=1.0.0." + std::to_string(i % 100) + "\r\n" + k + "RelPath=" + name + "\r\n" + k +
            "MD5HashInfo=0123456789ABCDEF0123456789ABCDEF\r\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: script_memory_bench <work folder>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  const std::string path = (folder / "download.inf").string();
  bool met = true;
  for (const int files : {10000, 40000}) {
    std::size_t bytes = 0;
    {
      const std::string text = Script(files);
      bytes = text.size();
      std::ofstream(path, std::ios::binary) << text;
    }
    const std::size_t before = current;
    peak = current;
    long long sink = 0;
    {
      const kv::installer::TExtIniFile script(path, false);
      for (const int i : script.NumberedEntries("Files", "File", 1)) {
        const std::string k = "File" + std::to_string(i) + ".";
        sink += static_cast<long long>(script.ReadString("Files", k + "TargetFile", "").size());
        sink += script.ReadInteger("Files", k + "FileTime", 0);
      }
    }
    const double times = static_cast<double>(peak - before) / static_cast<double>(bytes);
    const bool ok = times <= 4.0;
    met &= ok;
    std::printf("script reader, [Files] of %6d files (%5.1f MB): peak heap %6.1f MB, %.1fx the script (goal: at most 4x) %s (%lld)\n",
                files, bytes / 1048576.0, (peak - before) / 1048576.0, times, ok ? "MET" : "NOT MET", sink % 10);
  }
  fs::remove(path);
  return met ? 0 : 1;
}
