// Inflates the compressed blocks of a package archive: each block is one
// whole zlib stream (header and Adler-32) whose content fits one output
// buffer. One inflater serves a whole unpack and is reset between blocks.
#pragma once

#include <cstddef>
#include <memory>

namespace kv::installer {

class BackupInflater {
 public:
  BackupInflater();
  ~BackupInflater();
  BackupInflater(const BackupInflater&) = delete;
  BackupInflater& operator=(const BackupInflater&) = delete;

  // True only when the block is one complete zlib stream with a correct
  // check value, every input byte belongs to it, and its content fits the
  // output. produced is set in every case: a damaged block may still have
  // yielded bytes.
  bool Inflate(const char* input, size_t inputSize, char* output, size_t outputSize,
               size_t& produced);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kv::installer
