/*
 * Writes archives in the engine's block format for tests. The header holds the title length and
 * the title, a total size that Finish fills in, and a spare value. Each file then gets its name
 * length, name and time, a 4-byte signature, and blocks whose length field is negative for stored
 * bytes and positive for zlib data, with 0 ending the file; another 0 ends the archive. When
 * volumeSize is set, data spills into numbered volumes joined by a "NEXT:DISKnnn" entry and a
 * continued signature. FileOptions can inject faults at a chosen block. Calls go BeginFile, any
 * number of Write calls, EndFile (or AddFile in their place), then Finish, which the destructor
 * calls if it was not called already.
 */
#include "ArchiveWriter.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace kv::testkit {

namespace {

// The bad signature is written only when a file's fault asks for a bad signature on its first or
// continued part.
constexpr std::string_view kGoodSignature("EC2\0", 4);
constexpr std::string_view kBadSignature("EC1\0", 4);
constexpr std::string_view kFileList = "FILE:LIST";
// What closing a volume costs after a block: the end of data and a
// "NEXT:DISKnnn" entry.
constexpr uint64_t kVolumeEndReserve = 4 + 4 + 12;

// Paths come in the engine's form (UTF-8, backslashes); on a POSIX host the
// backslashes are folder separators too, as the reader treats them.
std::filesystem::path FsPath(const std::string& path) {
  // The bytes are copied into a u8string so the path is read as UTF-8 and not in the narrow code
  // page.
  std::u8string utf8(path.begin(), path.end());
#ifndef _WIN32
  for (auto& c : utf8) {
    if (c == u8'\\') c = u8'/';
  }
#endif
  return std::filesystem::path(utf8);
}

std::string Compress(std::string_view content, int level) {
  // compressBound gives the worst-case output size; the buffer is then cut to the size compress2
  // reports.
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()),
                level) != Z_OK) {
    throw std::runtime_error("zlib compress2 failed");
  }
  out.resize(size);
  return out;
}

}  // namespace

ArchiveWriter::ArchiveWriter(std::string path, ArchiveOptions options)
    : path_(std::move(path)), options_(std::move(options)) {
  out_.open(FsPath(path_), std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create archive " + path_);
  // The volume list starts with the first path; Finish returns the whole list.
  volumes_.push_back(path_);
  PutInt32(static_cast<int32_t>(options_.title.size()));
  PutBytes(options_.title);
  // Placeholder; Finish seeks back and writes the total here.
  PutInt32(0);  // total size, fixed by Finish
  PutInt32(options_.spare);
}

ArchiveWriter::~ArchiveWriter() {
  // Errors from Finish are swallowed, because a destructor must not throw.
  if (finished_) return;
  try {
    Finish();
  } catch (...) {
  }
}

// "a\\pkg.arc" with number 2 gives "a\\pkg.002". In "d.v/pkg" the last dot comes before the last
// delimiter, so there is no extension and the result is "d.v/pkg.002".
std::string ArchiveWriter::VolumePath(const std::string& firstVolume, int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", number);
  const size_t delimiter = firstVolume.find_last_of("\\/:");
  const size_t dot = firstVolume.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (delimiter == std::string::npos || dot > delimiter);
  return (hasExtension ? firstVolume.substr(0, dot) : firstVolume) + "." + digits;
}

int32_t ArchiveWriter::DosTime(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (month << 5) | day;
  // Seconds are stored halved: 12:30:10 gives (12 << 11) | (30 << 5) | 5 = 25541.
  const uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
  return static_cast<int32_t>((date << 16) | time);
}

void ArchiveWriter::PutInt32(int32_t value) {
  // Written little-endian, low byte first.
  const auto v = static_cast<uint32_t>(value);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  PutBytes(std::string_view(bytes, 4));
}

void ArchiveWriter::PutBytes(std::string_view bytes) {
  // After a CutOff fault every later write is dropped, so the archive ends in the middle of a
  // block.
  if (cutOff_) return;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw std::runtime_error("cannot write archive " + volumes_.back());
  // volumeBytes_ counts only the current volume and is what EmitBlock checks before splitting.
  volumeBytes_ += bytes.size();
}

void ArchiveWriter::AddFile(std::string_view storedName, std::string_view content,
                            int32_t storedTime, FileOptions options) {
  BeginFile(storedName, storedTime, options);
  Write(content);
  EndFile();
}

void ArchiveWriter::BeginFile(std::string_view storedName, int32_t storedTime,
                              FileOptions options) {
  if (inFile_) EndFile();
  PutInt32(static_cast<int32_t>(storedName.size()));
  PutBytes(storedName);
  PutInt32(storedTime);
  inFile_ = true;
  // The FILE:LIST entry's content does not count toward the total written into the header.
  countContent_ = storedName != kFileList;
  file_ = options;
  pendingContent_.clear();
  zlibFaultDone_ = false;
  // The fault state and block count belong to one file, so they start over with each file.
  blockIndex_ = 0;
  partStartsVolume_ = false;
  StartPart(false);
}

void ArchiveWriter::StartPart(bool continued) {
  const bool bad = continued ? file_.fault == DataFault::BadContinuedSignature
                             : file_.fault == DataFault::BadSignature;
  PutBytes(bad ? kBadSignature : kGoodSignature);
  blocksInPart_ = 0;
}

void ArchiveWriter::Write(std::string_view content) {
  if (countContent_) contentBytes_ += static_cast<int64_t>(content.size());
  // A blockContent of 0 is treated as 1-byte blocks.
  const size_t block = file_.blockContent == 0 ? 1 : file_.blockContent;
  // With nothing pending, whole blocks are encoded straight from the input and only the tail is
  // kept. With block size 4, "abcdefghij" emits two blocks and keeps "ij"; a later "kl" makes
  // "ijkl", which is flushed.
  if (pendingContent_.empty()) {
    while (content.size() >= block) {
      int32_t length = 0;
      const std::string bytes = EncodeBlock(content.substr(0, block), length);
      EmitBlock(length, bytes);
      content.remove_prefix(block);
    }
    pendingContent_.assign(content);
    return;
  }
  pendingContent_.append(content);
  while (pendingContent_.size() >= block) FlushBlock(false);
}

void ArchiveWriter::FlushBlock(bool last) {
  const size_t block = file_.blockContent == 0 ? 1 : file_.blockContent;
  // The last block takes whatever is left, which can be shorter than a full block.
  const size_t size = last ? pendingContent_.size() : block;
  int32_t length = 0;
  const std::string bytes = EncodeBlock(std::string_view(pendingContent_).substr(0, size), length);
  EmitBlock(length, bytes);
  pendingContent_.erase(0, size);
}

std::string ArchiveWriter::EncodeBlock(std::string_view content, int32_t& length) {
  // Smallest keeps zlib only when the compressed bytes are fewer than the content; Stored never
  // compresses.
  bool zlib = file_.blocks == BlockKind::Zlib;
  std::string bytes;
  if (file_.blocks != BlockKind::Stored) {
    bytes = Compress(content, file_.level);
    if (file_.blocks == BlockKind::Smallest) zlib = bytes.size() < content.size();
  }
  if (!zlib) {
    length = -static_cast<int32_t>(content.size());
    return std::string(content);
  }
  // The fault hits one zlib block only: the first one whose index is at least faultBlock. Stored
  // blocks never trigger it.
  if (!zlibFaultDone_ && blockIndex_ >= file_.faultBlock) {
    zlibFaultDone_ = true;
    switch (file_.fault) {
      case DataFault::CorruptZlib: bytes.back() = static_cast<char>(bytes.back() ^ 0x5A); break;
      case DataFault::TruncatedZlib: bytes.resize(bytes.size() - 4); break;
      case DataFault::ZlibTrailingBytes: bytes.append(2, '\0'); break;
      default: break;
    }
  }
  length = static_cast<int32_t>(bytes.size());
  return bytes;
}

void ArchiveWriter::EmitBlock(int32_t length, std::string_view bytes) {
  // The first block of a part that opened a new volume never causes another split, so a block
  // larger than a whole volume still gets written.
  const bool freshPart = blocksInPart_ == 0 && partStartsVolume_;
  if (options_.volumeSize != 0 && !freshPart &&
      volumeBytes_ + 4 + bytes.size() + kVolumeEndReserve > options_.volumeSize) {
    NextVolume();
  }
  PutInt32(length);
  // Writes the length and half the bytes, then sets cutOff_ so that nothing more follows.
  if (file_.fault == DataFault::CutOff && blockIndex_ == file_.faultBlock) {
    PutBytes(bytes.substr(0, bytes.size() / 2));
    cutOff_ = true;
    return;
  }
  PutBytes(bytes);
  ++blocksInPart_;
  ++blockIndex_;
}

void ArchiveWriter::NextVolume() {
  PutInt32(0);  // end of this part's data
  char name[16];
  // With one volume written this names DISK002, and the next file gets the ".002" name from
  // VolumePath.
  std::snprintf(name, sizeof name, "NEXT:DISK%03d", static_cast<int>(volumes_.size() + 1));
  PutInt32(12);
  PutBytes(std::string_view(name, 12));
  out_.close();
  volumes_.push_back(VolumePath(path_, static_cast<int>(volumes_.size() + 1)));
  out_.open(FsPath(volumes_.back()), std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create volume " + volumes_.back());
  volumeBytes_ = 0;
  StartPart(true);
  // Set after StartPart, which has just reset blocksInPart_, so the next block goes out without
  // another size check.
  partStartsVolume_ = true;
}

void ArchiveWriter::EndFile() {
  if (!inFile_) return;
  // A short remainder is flushed as the last block before the 0 that ends the file.
  if (!pendingContent_.empty()) FlushBlock(true);
  PutInt32(0);
  inFile_ = false;
}

void ArchiveWriter::AddFileList(const std::vector<std::string>& storedNames, int32_t storedTime) {
  std::string content;
  for (const auto& name : storedNames) content += name + "\r\n";
  FileOptions options;
  options.blocks = BlockKind::Smallest;
  AddFile(kFileList, content, storedTime, options);
}

void ArchiveWriter::AddEmptyEntry(int32_t negativeLength) { PutInt32(negativeLength); }

std::vector<std::string> ArchiveWriter::Finish() {
  // A second call writes nothing and returns the same list.
  if (finished_) return volumes_;
  if (inFile_) EndFile();
  PutInt32(0);  // end of the archive
  out_.close();
  finished_ = true;
  const int32_t total =
      options_.totalSize ? *options_.totalSize : static_cast<int32_t>(contentBytes_);
  std::fstream first(FsPath(volumes_.front()), std::ios::binary | std::ios::in | std::ios::out);
  // 4 + the title length lands just past the title-length field and the title, where the
  // placeholder was written.
  first.seekp(static_cast<std::streamoff>(4 + options_.title.size()));
  const auto v = static_cast<uint32_t>(total);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  first.write(bytes, 4);
  if (!first) throw std::runtime_error("cannot finish archive " + volumes_.front());
  return volumes_;
}

}  // namespace kv::testkit
