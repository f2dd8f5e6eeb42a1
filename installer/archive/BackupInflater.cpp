#include "BackupInflater.h"

#include <zlib.h>

namespace kv::installer {

struct BackupInflater::State {
  z_stream stream{};
  bool ready = false;
  ~State() {
    if (ready) inflateEnd(&stream);
  }
};

BackupInflater::BackupInflater() : state_(std::make_unique<State>()) {}
BackupInflater::~BackupInflater() = default;

bool BackupInflater::Inflate(const char* input, size_t inputSize, char* output, size_t outputSize,
                             size_t& produced) {
  produced = 0;
  z_stream& z = state_->stream;
  if (!state_->ready) {
    if (inflateInit(&z) != Z_OK) return false;
    state_->ready = true;
  } else if (inflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
  z.avail_in = static_cast<uInt>(inputSize);
  z.next_out = reinterpret_cast<Bytef*>(output);
  z.avail_out = static_cast<uInt>(outputSize);
  // Z_FINISH: the whole block is here and its content must fit, so zlib can
  // skip keeping a window; a block whose content is larger ends in Z_BUF_ERROR.
  const int rc = inflate(&z, Z_FINISH);
  produced = outputSize - z.avail_out;
  return rc == Z_STREAM_END && z.avail_in == 0;
}

}  // namespace kv::installer
