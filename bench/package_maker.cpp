// The program years the install benchmark installs: a package folder with
// the year's script (setup.inf, code page 1250, CR LF) and its package
// archive data1.dat, every file of the archive listed in [Files].
//   package_maker files <folder> <N>   N small files (1 KiB), in folders of
//                                       a thousand, as a program year's
//                                       templates and forms lie
//   package_maker year <folder> <MB> <N>
//                                       a program year's mix of N files and
//                                       MB of content (mostly small files,
//                                       some large)
// Run natively by scripts/bench.sh; the same bytes every time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "BenchArchive.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kYear = "2025";

// The script: one component (data1) and every file of the archive, each to
// the year's folder under its stored name.
std::string Script(const std::vector<std::string>& names) {
  std::string text = std::string("[Configuration]\r\nTopBanner=Morvel ") + kYear +
                     "\r\nApplication=Morvel\r\nOrganization=Kelvora\r\nLanguage=11\r\nPath=C:\\KELVORA.WIN\r\n"
                     "UnInstall=1\r\nUnInstallLogFile=$DefaultDestination$\\" + kYear +
                     "\\uninstall.log\r\nDriveToWinDrive=1\r\n\r\n[Variables]\r\n$varProgramYear$=" + kYear +
                     "\r\n\r\n[Install Type Page]\r\nVisible=1\r\n\r\n[Destination Page]\r\nVisible=1\r\n\r\n"
                     "[Copy Files Page]\r\nVisible=1\r\n\r\n[Finish Page]\r\nVisible=1\r\n\r\n"
                     "[Components]\r\nCount=1\r\nComponent1.Name=Morvel " + kYear +
                     "\r\nComponent1.PackName=data1\r\nComponent1.Size=4096\r\nComponent1.Checked=1\r\n\r\n"
                     "[Files]\r\nCount=" + std::to_string(names.size()) + "\r\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string key = "File" + std::to_string(i + 1) + ".";
    text += key + "CompID=1\r\n" + key + "SourceFile=" + names[i] + "\r\n" + key + "TargetFile=$DefaultDestination$\\" +
            kYear + "\\" + names[i] + "\r\n";
  }
  return text;
}

int Usage() {
  std::fprintf(stderr, "usage: package_maker files <folder> <N> | year <folder> <MB> <N>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return Usage();
  const std::string kind = argv[1];
  const fs::path folder = argv[2];
  const long long amount = std::atoll(argv[3]);
  if (amount <= 0) return Usage();
  fs::create_directories(folder);
  const std::string archive = (folder / "data1.dat").string();

  std::vector<std::string> names;
  kv::testkit::ArchiveWriter writer(archive);
  kv::testkit::FileOptions options;
  options.blocks = kv::testkit::BlockKind::Smallest;
  options.level = 1;  // the packer's "fastest" setting
  const int32_t stamp = kv::testkit::ArchiveWriter::DosTime(2025, 1, 15, 10, 22, 4);
  if (kind == "files" && argc == 4) {
    kv::bench::ContentSource source(11);
    for (long long i = 0; i < amount; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "Sablonok\\d%03lld\\f%06lld.txt", i / 1000, i);
      names.push_back(name);
      writer.AddFile(name, source.Next(1024), stamp, options);
    }
  } else if (kind == "year" && argc == 5) {
    // The sizes of the benchmark's mix, scaled to the content asked for.
    kv::bench::ContentSource source(42);
    const long long count = std::atoll(argv[4]);
    std::vector<double> sizes;
    double sum = 0;
    for (long long i = 0; i < count; ++i) sum += sizes.emplace_back(static_cast<double>(source.FileSize()));
    const double scale = static_cast<double>(amount << 20) / sum;
    for (long long i = 0; i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "Program\\f%05lld.bin", i);
      names.push_back(name);
      writer.BeginFile(name, stamp, options);
      for (std::size_t done = 0, size = static_cast<std::size_t>(sizes[i] * scale) + 1; done < size;) {
        const std::size_t piece = std::min<std::size_t>(size - done, 1 << 20);
        writer.Write(source.Next(piece));
        done += piece;
      }
      writer.EndFile();
    }
  } else {
    return Usage();
  }
  writer.Finish();
  std::ofstream(folder / "setup.inf", std::ios::binary) << Script(names);
  std::printf("%s: %zu files\n", archive.c_str(), names.size());
  return 0;
}
