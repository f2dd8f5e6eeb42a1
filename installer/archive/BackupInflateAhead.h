// Reading ahead in a restored file's data: the reader takes the next blocks
// of the file from the volume as a batch and has them inflated on a second
// thread while it writes the blocks before them. The second thread only
// inflates memory into memory; every read, write and event stays on the
// reader's thread, in the order the blocks come.
#pragma once

#include <array>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "BackupInflater.h"

namespace kv::installer {

class BackupVolume;

// A stored block length the reader refuses: more than a block either way
// (INT32_MIN included, whose magnitude has no int32_t).
inline bool OversizeBlockLength(int32_t length, size_t blockSize) {
  const auto limit = static_cast<int32_t>(blockSize);
  return length == INT32_MIN || length > limit || -length > limit;
}

// What one position of a file's data turned out to be.
enum class BackupBlockKind : uint8_t {
  Data,        // a block, read whole
  End,         // the zero length that ends the data
  ReadFailed,  // the length or the block could not be read
  Oversize,    // a length beyond the block size
};

// Up to kCapacity consecutive blocks of one file's data with room for their
// content. A batch stops at the first position that is not a data block, so
// nothing after the end of the data is ever read from the volume.
class BackupBlockBatch {
 public:
  static constexpr size_t kCapacity = 16;

  explicit BackupBlockBatch(size_t blockSize);

  // Reads the next blocks from the volume; Count() is at least 1 afterwards.
  void Read(BackupVolume& volume);
  // Inflates the compressed blocks read; stored blocks are used as read.
  void Inflate(BackupInflater& inflater);

  size_t Count() const { return count_; }
  // True when the last position read is not a data block: no batch follows.
  bool Last() const { return count_ > 0 && blocks_[count_ - 1].kind != BackupBlockKind::Data; }

  BackupBlockKind Kind(size_t i) const { return blocks_[i].kind; }
  // A data block's content after Inflate: its bytes, their number, and
  // whether the block was whole (a damaged block may still have yielded bytes).
  const char* Content(size_t i) const;
  size_t ContentSize(size_t i) const { return blocks_[i].produced; }
  bool Intact(size_t i) const { return blocks_[i].intact; }

 private:
  struct Block {
    BackupBlockKind kind = BackupBlockKind::End;
    int32_t length = 0;  // as stored: > 0 compressed, < 0 stored
    size_t produced = 0;
    bool intact = false;
  };

  char* Input(size_t i) const { return input_.get() + i * blockSize_; }
  char* Output(size_t i) const { return output_.get() + i * blockSize_; }

  size_t blockSize_;
  std::unique_ptr<char[]> input_;
  std::unique_ptr<char[]> output_;
  std::array<Block, kCapacity> blocks_;
  size_t count_ = 0;
};

// The second thread. Batches handed to it are inflated in the order given;
// a batch belongs to the thread from Start until Wait returns for it. The
// destructor finishes the batches it holds before it joins the thread.
class BackupInflateThread {
 public:
  BackupInflateThread();
  ~BackupInflateThread();
  BackupInflateThread(const BackupInflateThread&) = delete;
  BackupInflateThread& operator=(const BackupInflateThread&) = delete;

  void Start(BackupBlockBatch& batch);
  void Wait(const BackupBlockBatch& batch);
  void WaitAll();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<BackupBlockBatch*> queue_;  // the front one is being inflated
  bool stopping_ = false;
  BackupInflater inflater_;
  std::thread thread_;
};

}  // namespace kv::installer
