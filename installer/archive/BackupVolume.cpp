/*
 * Keeps count of the bytes left in a volume stream. Open and Attach measure once the distance from
 * the current position to the end. Each Read and Skip refuses a size larger than that count and
 * subtracts what it consumed. A short read or a failed seek sets the count to zero, so every later
 * call fails.
 */
#include "BackupVolume.h"

#include <limits>

namespace kv::installer {

bool BackupVolume::Open(BackupFileSystem& fs, const std::string& path) {
  // Any earlier owned file is released before the new one is opened.
  Close();
  owned_ = fs.OpenInput(path);
  if (!owned_) return false;
  in_ = owned_.get();
  MeasureRemaining();
  return true;
}

void BackupVolume::Attach(std::istream& stream) {
  Close();
  in_ = &stream;
  MeasureRemaining();
}

void BackupVolume::Close() {
  owned_.reset();
  in_ = nullptr;
  remaining_ = 0;
}

void BackupVolume::MeasureRemaining() {
  const auto here = in_->tellg();
  in_->seekg(0, std::ios::end);
  const auto end = in_->tellg();
  in_->seekg(here);
  // tellg gives -1 on a stream that cannot seek, and failed seeks set the fail state that clear()
  // resets.
  if (here < 0 || end < 0 || !*in_) {
    // A stream that cannot tell its size: reads still stop at its end.
    in_->clear();
    remaining_ = std::numeric_limits<uint64_t>::max();
    return;
  }
  remaining_ = static_cast<uint64_t>(end - here);
}

bool BackupVolume::Read(char* buffer, uint64_t size) {
  if (in_ == nullptr || size > remaining_) return false;
  if (size == 0) return true;
  in_->read(buffer, static_cast<std::streamsize>(size));
  if (static_cast<uint64_t>(in_->gcount()) != size) {
    remaining_ = 0;
    return false;
  }
  remaining_ -= size;
  return true;
}

bool BackupVolume::ReadInt32(int32_t& value) {
  unsigned char b[4];
  if (!Read(reinterpret_cast<char*>(b), 4)) return false;
  // Little-endian: the bytes 01 02 00 00 give 0x0201 = 513.
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                               (static_cast<uint32_t>(b[2]) << 16) |
                               (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

bool BackupVolume::Skip(uint64_t size) {
  if (in_ == nullptr || size > remaining_) return false;
  in_->seekg(static_cast<std::streamoff>(size), std::ios::cur);
  if (!*in_) {
    remaining_ = 0;
    return false;
  }
  remaining_ -= size;
  return true;
}

}  // namespace kv::installer
