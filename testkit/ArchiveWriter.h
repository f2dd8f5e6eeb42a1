// Writes package archives in the engine's format, for the reader's tests,
// the fuzzer's seeds, the benchmark and kvpack: zlib and stored blocks,
// volumes split at a size, the file list, and deliberate damage.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::testkit {

enum class BlockKind {
  Zlib,      // every block one zlib stream
  Stored,    // every block as it is
  Smallest,  // zlib unless that does not shrink the block
};

// Damage done to one file's data.
enum class DataFault {
  None,
  BadSignature,              // "EC1" in place of "EC2" at the start of the data
  BadContinuedSignature,     // the same at the start of its part in the next volume
  CorruptZlib,               // a zlib block with a wrong Adler-32
  TruncatedZlib,             // a zlib block without its Adler-32 (length says so)
  ZlibTrailingBytes,         // a zlib block followed by two stray bytes inside its length
  CutOff,                    // the archive ends in the middle of one of this file's blocks
};

struct FileOptions {
  BlockKind blocks = BlockKind::Zlib;
  // Content bytes per block; above 16384 gives blocks the reader must refuse.
  size_t blockContent = 16384;
  int level = 6;  // zlib compression level
  DataFault fault = DataFault::None;
  // The block (counted from 0 in the file's data) the block faults hit; a
  // zlib fault hits the first zlib block from there on.
  size_t faultBlock = 0;
};

struct ArchiveOptions {
  std::string title = "Kelvora";
  // Default: the content bytes of every file but the file list.
  std::optional<int32_t> totalSize;
  int32_t spare = 0;
  // 0: one volume. Otherwise a volume ends (with "NEXT:DISKnnn") before a
  // block would take it past this size; the end entry may go a little over.
  uint64_t volumeSize = 0;
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(std::string path, ArchiveOptions options = {});
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // A file entry; the name's bytes are stored as given (code page 1250).
  void AddFile(std::string_view storedName, std::string_view content, int32_t storedTime,
               FileOptions options = {});
  // The same, for content that arrives in pieces.
  void BeginFile(std::string_view storedName, int32_t storedTime, FileOptions options = {});
  void Write(std::string_view content);
  void EndFile();

  // The "FILE:LIST" entry: the names, one per CR LF line.
  void AddFileList(const std::vector<std::string>& storedNames, int32_t storedTime = 0);
  // An entry with a negative name length (nothing follows it).
  void AddEmptyEntry(int32_t negativeLength = -1);

  // Writes the end entry, fixes the header's total size and closes the
  // archive; returns every volume's path, the first first.
  std::vector<std::string> Finish();

  // "<path without extension>.<nnn>", the name the reader looks for.
  static std::string VolumePath(const std::string& firstVolume, int number);
  // A DOS date and time (local), as archives store them.
  static int32_t DosTime(int year, int month, int day, int hour, int minute, int second);

 private:
  void PutInt32(int32_t value);
  void PutBytes(std::string_view bytes);
  void FlushBlock(bool last);
  void EmitBlock(int32_t length, std::string_view bytes);
  void StartPart(bool continued);
  void NextVolume();
  std::string EncodeBlock(std::string_view content, int32_t& length);

  std::string path_;
  ArchiveOptions options_;
  std::ofstream out_;
  std::vector<std::string> volumes_;
  uint64_t volumeBytes_ = 0;
  int64_t contentBytes_ = 0;
  bool finished_ = false;
  bool cutOff_ = false;  // after a CutOff fault nothing more is written

  // The file whose data is being written.
  bool inFile_ = false;
  bool countContent_ = false;
  FileOptions file_;
  std::string pendingContent_;
  int blocksInPart_ = 0;
  bool partStartsVolume_ = false;
  size_t blockIndex_ = 0;  // of the next block in the file's data
  bool zlibFaultDone_ = false;
};

}  // namespace kv::testkit
