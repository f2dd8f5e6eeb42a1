// Fuzzes the package-archive reader: Restore of arbitrary bytes, as one or
// more volumes, into a private folder. Besides crashes and sanitizer reports
// it traps when a target leaves that folder or when Restore throws anything
// but BackupArchiveError.
//
// Input: one byte of settings, then the volumes separated by "KVOL".
//   bit 0: RestoreFullPath      bit 1: refuse every second file
//   bit 2: read the first volume through ":STREAM"
//   bits 3-5: RestoreMode (mod 5)   bits 6-7: cancel at progress call 1..3 (0: never)
// An empty corpus folder given on the command line is first seeded with a
// few archives made by the test kit's writer.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "backup.h"

namespace fs = std::filesystem;
using kv::installer::BackupArchiveError;
using kv::installer::TBackupFile;
using kv::installer::TPercentage;
using kv::installer::TRestoreMode;

namespace {

constexpr std::string_view kVolumeMark = "KVOL";

fs::path g_sandbox;

void RemoveSandbox() {
  std::error_code ec;
  fs::remove_all(g_sandbox, ec);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seed archives: what the writer makes, as settings byte + volumes.
void SeedCorpus(const fs::path& corpus) {
  using kv::testkit::ArchiveOptions;
  using kv::testkit::ArchiveWriter;
  using kv::testkit::BlockKind;
  using kv::testkit::FileOptions;
  const fs::path work = g_sandbox / "seed";
  fs::create_directories(work);
  const int32_t time = ArchiveWriter::DosTime(2024, 6, 7, 10, 22, 4);
  auto save = [&](const std::string& name, uint8_t settings, const std::vector<std::string>& volumes) {
    std::string input(1, static_cast<char>(settings));
    for (size_t i = 0; i < volumes.size(); ++i) {
      if (i > 0) input += kVolumeMark;
      input += ReadAll(volumes[i]);
    }
    std::ofstream(corpus / name, std::ios::binary) << input;
  };
  {
    ArchiveWriter w((work / "a.dat").string());
    w.AddFile("C:\\Data\\a.txt", "hello hello hello hello", time);
    w.AddFile("C:\\Data\\Sub\\b.txt", std::string(40, 'b'), time, {BlockKind::Stored});
    w.AddEmptyEntry(-3);
    w.AddFileList({"C:\\Data\\a.txt", "C:\\Data\\Sub\\b.txt"});
    save("seed-single", 0x00, w.Finish());
  }
  {
    ArchiveOptions options;
    options.volumeSize = 200;
    ArchiveWriter w((work / "v.dat").string(), options);
    FileOptions small;
    small.blocks = BlockKind::Smallest;
    small.blockContent = 64;
    w.AddFile("C:\\Data\\big.bin", std::string(500, 'x') + std::string(100, 'y'), time, small);
    w.AddFile("C:\\Data\\tail.txt", "t", time, small);
    save("seed-volumes", 0x01, w.Finish());
  }
  {
    ArchiveWriter w((work / "s.dat").string());
    w.AddFile("C:\\s.txt", "stream", time);
    save("seed-stream", 0x04, w.Finish());
  }
}

bool HasParentStep(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_sandbox = fs::temp_directory_path() / ("kv-backup-fuzz-" + std::to_string(getpid()));
  fs::create_directories(g_sandbox);
  std::atexit(RemoveSandbox);
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    std::error_code ec;
    if (arg[0] != '-' && fs::is_directory(arg, ec) && fs::is_empty(arg, ec)) SeedCorpus(arg);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t settings = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> volumes;
  for (size_t start = 0;;) {
    const size_t mark = rest.find(kVolumeMark, start);
    volumes.push_back(rest.substr(start, mark == std::string_view::npos ? mark : mark - start));
    if (mark == std::string_view::npos || volumes.size() == 8) break;
    start = mark + kVolumeMark.size();
  }

  const fs::path out = g_sandbox / "out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out);
  const std::string archive = (out / "data1.dat").string();
  for (size_t i = 0; i < volumes.size(); ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03zu", i + 1);
    const fs::path p = i == 0 ? fs::path(archive) : out / ("data1" + std::string(ext));
    std::ofstream(p, std::ios::binary).write(volumes[i].data(), static_cast<std::streamsize>(volumes[i].size()));
  }
  const std::string dest = (out / "dest").string();

  TBackupFile backup;
  backup.SetRestoreFullPath(settings & 0x01);
  backup.SetRestoreMode(static_cast<TRestoreMode>(((settings >> 3) & 0x07) % 5));
  const int cancelAt = settings >> 6;
  int file = 0;
  int progress = 0;
  backup.OnRestoreFile = [&](TBackupFile&, std::string& target, int32_t, bool& doRestore) {
    // Every target must stay in the destination folder.
    if (target.compare(0, dest.size(), dest) != 0 || HasParentStep(target)) {
      __builtin_trap();
    }
    if ((settings & 0x02) && (file++ % 2) == 1) doRestore = false;
  };
  backup.OnProgress = [&](TBackupFile&, const std::string&, TPercentage percent, bool& continueRun) {
    if (percent > 100) __builtin_trap();
    if (++progress == cancelAt) continueRun = false;
  };
  const bool viaStream = settings & 0x04;
  int asked = 0;
  backup.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool& continueRun) {
    // The reader asks until the volume is there: say yes only when it is.
    // A stream has no next volume beside it.
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03u", static_cast<unsigned>(disk));
    continueRun = !viaStream && ++asked < 16 && fs::exists(out / ("data1" + std::string(ext)), ec);
  };

  std::istringstream stream{std::string(volumes[0])};
  if (viaStream) backup.AttachSourceStream(&stream);
  try {
    backup.Restore(viaStream ? TBackupFile::kStreamArchiveName : archive, dest);
  } catch (const BackupArchiveError&) {
  }
  return 0;
}
