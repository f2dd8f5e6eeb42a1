// A minimal ZIP writer for tests and fixtures: stored or Deflate entries,
// names as given (the UTF-8 flag on request). The installer package of the
// bootstrapper's tests is made with it.
#pragma once

#include <string>
#include <vector>

namespace kv::zip {

struct ZipWriterEntry {
  std::string name;  // bytes as stored
  std::string data;
  bool deflate = true;
  bool utf8Flag = false;
};

// The whole archive.
std::string WriteZip(const std::vector<ZipWriterEntry>& entries);

}  // namespace kv::zip
