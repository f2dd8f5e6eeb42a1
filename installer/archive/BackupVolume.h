// One volume of a package archive while the reader walks it: a file it opened
// or a stream a caller attached. It knows how many bytes are left, so a length
// read from a damaged archive can never make the reader run past the end or
// allocate for data that is not there.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "BackupFileSystem.h"

namespace kv::installer {

class BackupVolume {
 public:
  // False when the file cannot be opened.
  bool Open(BackupFileSystem& fs, const std::string& path);
  // Reads from the stream's current position; the stream stays the caller's.
  void Attach(std::istream& stream);
  // Closes an opened file; an attached stream is only let go.
  void Close();

  // Each returns false, consuming nothing usable, when the volume ends first.
  bool ReadInt32(int32_t& value);
  bool Read(char* buffer, uint64_t size);
  bool Skip(uint64_t size);

  uint64_t Remaining() const { return remaining_; }

 private:
  void MeasureRemaining();

  std::unique_ptr<std::istream> owned_;
  std::istream* in_ = nullptr;
  uint64_t remaining_ = 0;
};

}  // namespace kv::installer
