// The file list as the unpacking looks it up: for every archive entry, the
// first record whose SourceFile names it. The list is indexed once by the
// form of the name that two spellings of one stored path share, so each
// entry costs one look-up however long the list (a web update's [Files]
// comes from the server and may hold a hundred thousand files).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileList.h"

namespace kv::installer {

// A stored path as the index keys it: letter case folded as the file system
// folds it (accented letters included), "/" as "\", runs of separators as
// one, and "." parts dropped. "Bin\\App.exe", "bin/app.exe" and
// ".\BIN\app.exe" share one key.
std::string SourceNameKey(std::string_view storedName);

class FileListIndex {
 public:
  // Keeps a reference: the list must outlive the index and stay unchanged.
  explicit FileListIndex(const std::vector<TFileRecord>& fileList);

  // The first record whose SourceFile names the entry; null when none does.
  const TFileRecord* Find(std::string_view storedName) const;

 private:
  const std::vector<TFileRecord>& list_;
  std::unordered_map<std::string, std::size_t> first_;  // key -> position in the list
};

}  // namespace kv::installer
