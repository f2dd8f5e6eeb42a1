/*
 * Builds the lookup the unpacking uses to match archive entries to file records. Each SourceFile
 * is reduced to its key once, at construction, and Find reduces the asked name the same way before
 * one hash look-up.
 */
#include "FileListIndex.h"

#include "PathIdentity.h"

namespace kv::installer {

std::string SourceNameKey(std::string_view storedName) {
  const std::string upper = paths::UpperPathName(storedName);
  std::string key;
  key.reserve(upper.size());
  std::size_t at = 0;
  // The loop runs up to size() itself so the part after the last backslash is taken too. For
  // example, ".\BIN\\APP.EXE" splits into ".", "BIN", "" and "APP.EXE" and gives "BIN\APP.EXE".
  while (at <= upper.size()) {
    std::size_t end = upper.find('\\', at);
    if (end == std::string::npos) end = upper.size();
    const std::string_view part = std::string_view(upper).substr(at, end - at);
    // A leading separator stays: a rooted name is not the relative one.
    if (at == 0 && part.empty() && end < upper.size()) key += '\\';
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '\\') key += '\\';
      key += part;
    }
    at = end + 1;
  }
  return key;
}

FileListIndex::FileListIndex(const std::vector<TFileRecord>& fileList) : list_(fileList) {
  first_.reserve(fileList.size());
  // emplace leaves an existing key alone, so when two records share a key the earlier position is
  // the one kept.
  for (std::size_t i = 0; i < fileList.size(); ++i) first_.emplace(SourceNameKey(fileList[i].SourceFile), i);
}

const TFileRecord* FileListIndex::Find(std::string_view storedName) const {
  const auto it = first_.find(SourceNameKey(storedName));
  return it == first_.end() ? nullptr : &list_[it->second];
}

}  // namespace kv::installer
