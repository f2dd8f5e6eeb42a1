// Shared by the archive reader's tests: a temporary folder named in the
// engine's path form, file helpers, and a log of the reader's events in the
// order they came.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "ArchiveWriter.h"
#include "FilePath.h"
#include "ScratchFolder.h"
#include "BackupFileSystem.h"
#include "backup.h"

namespace kv::installer::test {

using testkit::ArchiveOptions;
using testkit::ArchiveWriter;
using testkit::BlockKind;
using testkit::DataFault;
using testkit::FileOptions;

// The stored time of the test archives' files.
inline const int32_t kStored = ArchiveWriter::DosTime(2024, 6, 7, 10, 22, 4);

// A file's data in blocks of one kind and size, damaged as asked.
inline FileOptions DataIn(BlockKind kind, size_t blockContent, DataFault fault = DataFault::None) {
  FileOptions options;
  options.blocks = kind;
  options.blockContent = blockContent;
  options.fault = fault;
  return options;
}


// A fresh folder for the test (testkit's scratch folder), named in the
// engine's path form.
class TempFolder {
 public:
  TempFolder() : folder_("kv-backup") {}

  // The folder without a trailing separator.
  const std::string& Path() const { return folder_.Text(); }
  // A path inside it; rel uses backslashes as the engine writes them.
  std::string operator/(const std::string& rel) const { return folder_.Text() + "\\" + rel; }

 private:
  testkit::ScratchFolder folder_;
};

inline bool FileExists(const std::string& path) { return DefaultBackupFileSystem().IsFile(path); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(ToFsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& content) {
  const std::filesystem::path p = ToFsPath(path);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

// Files left in a folder, names only, sorted: shows stray temporary files.
inline std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(ToFsPath(folder))) {
    names.push_back(Utf8FromPath(item.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Content that compresses somewhat, different for every seed.
inline std::string SampleContent(size_t size, unsigned seed = 1) {
  std::string s(size, '\0');
  std::mt19937 random(seed);
  for (size_t i = 0; i < size; ++i) {
    s[i] = (i % 7 == 0) ? static_cast<char>(random() & 0xFF) : static_cast<char>('a' + (i / 13) % 26);
  }
  return s;
}

// Archive bytes put together by hand: little-endian Int32s, texts with
// their length, and the two kinds of block.
class Bytes {
 public:
  Bytes& I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) s_ += static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& Raw(std::string_view bytes) {
    s_.append(bytes);
    return *this;
  }
  Bytes& Text(std::string_view text) { return I32(static_cast<int32_t>(text.size())).Raw(text); }
  Bytes& Signature() { return Raw(std::string_view("EC2\0", 4)); }
  Bytes& ZlibBlock(std::string_view content) {
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()));
    out.resize(size);
    return I32(static_cast<int32_t>(size)).Raw(out);
  }
  Bytes& StoredBlock(std::string_view content) {
    return I32(-static_cast<int32_t>(content.size())).Raw(content);
  }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// Records the reader's events as short lines; paths are shown relative to
// the test folder with backslashes.
class EventLog {
 public:
  explicit EventLog(const TempFolder& root) : root_(root.Path()) {}

  void Bind(TBackupFile& backup) {
    backup.OnProgress = [this](TBackupFile&, const std::string& file, TPercentage percent, bool&) {
      lines.push_back("progress " + Rel(file) + " " + std::to_string(percent));
    };
    backup.OnRestoreFile = [this](TBackupFile&, std::string& file, int32_t time, bool& doRestore) {
      lines.push_back("restore " + Rel(file) + (doRestore ? " yes" : " no"));
      times.push_back(time);
    };
    backup.OnFileRestored = [this](TBackupFile&, std::string& file, std::iostream& stream) {
      stream.seekg(0, std::ios::end);
      lines.push_back("restored " + Rel(file) + " " + std::to_string(static_cast<long long>(stream.tellg())));
    };
    backup.OnError = [this](TBackupFile&, int code, const std::string& text) {
      lines.push_back("error " + std::to_string(code) + " " + text);
    };
    backup.OnNeedDisk = [this](TBackupFile&, uint16_t disk, bool&) {
      lines.push_back("disk " + std::to_string(disk));
    };
  }

  std::string Rel(const std::string& path) const {
    std::string p = path;
    if (p.rfind(root_, 0) == 0) p = p.substr(root_.size() + 1);
    for (auto& c : p) {
      if (c == '/') c = '\\';
    }
    return p.empty() ? "-" : p;
  }

  std::vector<std::string> lines;
  std::vector<int32_t> times;

 private:
  std::string root_;
};

}  // namespace kv::installer::test
