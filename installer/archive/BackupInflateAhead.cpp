/*
 * Holds the batch buffers and runs the second thread. Read fills block slots from the volume,
 * Inflate turns compressed slots into output, and the thread runs Inflate on each batch that Start
 * queues. The thread and its waiters share one mutex-guarded queue and one condition variable. A
 * batch stays at the front of the queue until its inflation is done, so Wait returns only after
 * that.
 */
#include "BackupInflateAhead.h"

#include <algorithm>

#include "BackupVolume.h"

namespace kv::installer {

// Each buffer has one blockSize slot per position: slot i starts at i * blockSize.
BackupBlockBatch::BackupBlockBatch(size_t blockSize)
    : blockSize_(blockSize),
      input_(std::make_unique<char[]>(kCapacity * blockSize)),
      output_(std::make_unique<char[]>(kCapacity * blockSize)) {}

void BackupBlockBatch::Read(BackupVolume& volume) {
  count_ = 0;
  while (count_ < kCapacity) {
    Block& block = blocks_[count_];
    block = Block{};
    // The count is raised before any check, so a failed, oversize or end position is counted too
    // and Last() can see it.
    ++count_;
    if (!volume.ReadInt32(block.length)) {
      block.kind = BackupBlockKind::ReadFailed;
      return;
    }
    if (block.length == 0) {
      block.kind = BackupBlockKind::End;
      return;
    }
    if (OversizeBlockLength(block.length, blockSize_)) {
      block.kind = BackupBlockKind::Oversize;
      return;
    }
    // A negative length means a stored block; its magnitude cannot overflow, because INT32_MIN was
    // rejected above.
    const auto size = static_cast<size_t>(block.length < 0 ? -block.length : block.length);
    if (!volume.Read(Input(count_ - 1), size)) {
      block.kind = BackupBlockKind::ReadFailed;
      return;
    }
    block.kind = BackupBlockKind::Data;
  }
}

void BackupBlockBatch::Inflate(BackupInflater& inflater) {
  for (size_t i = 0; i < count_; ++i) {
    Block& block = blocks_[i];
    if (block.kind != BackupBlockKind::Data) continue;
    if (block.length < 0) {
      // A stored block needs no work: Content points at its input slot.
      block.produced = static_cast<size_t>(-block.length);
      block.intact = true;
    } else {
      block.intact = inflater.Inflate(Input(i), static_cast<size_t>(block.length), Output(i),
                                      blockSize_, block.produced);
    }
  }
}

const char* BackupBlockBatch::Content(size_t i) const {
  return blocks_[i].length < 0 ? Input(i) : Output(i);
}

// thread_ is the last member, so the mutex, queue and inflater exist before Run starts.
BackupInflateThread::BackupInflateThread() : thread_([this] { Run(); }) {}

BackupInflateThread::~BackupInflateThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackupInflateThread::Start(BackupBlockBatch& batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(&batch);
  }
  changed_.notify_all();
}

void BackupInflateThread::Wait(const BackupBlockBatch& batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return std::find(queue_.begin(), queue_.end(), &batch) == queue_.end(); });
}

void BackupInflateThread::WaitAll() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty(); });
}

void BackupInflateThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // The thread returns only once the queue is empty, so a stopping destructor still inflates
    // every batch it holds.
    if (queue_.empty()) return;  // stopping, and nothing left to inflate
    BackupBlockBatch* batch = queue_.front();
    // Unlocked while inflating, so Start and Wait are not held up by a whole batch.
    lock.unlock();
    batch->Inflate(inflater_);
    lock.lock();
    // Popped only after Inflate, so Wait for this batch keeps waiting until the batch is finished.
    queue_.pop_front();
    changed_.notify_all();
  }
}

}  // namespace kv::installer
