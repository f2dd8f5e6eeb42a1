// The system half of the base library's file routines (kvBaseNoDbFileFuncs):
// only the system's calls, the folder search, a file's local last-write time,
// a name's full path, folder identity, deleting a file or an empty folder (a
// file is copied by the platform's checked copy). The Windows calls are in kvBaseNoDbFileFuncsWin.cpp; the
// host build takes kvBaseNoDbFileFuncsPosix.cpp, so the routines built on
// these (the tree walk, the date packing, the name comparison) run, one copy,
// in both builds and under the native sanitizers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DelphiFormat.h"

namespace kv::kvlib::detail {

// One entry of a folder search.
struct FoundEntry {
  std::string name;
  bool directory = false;
  bool hidden = false;
  bool system = false;
  bool link = false;  // a reparse point (junction, symbolic link): never followed
};

// The system's search of `folder` (ending in "\") for `mask`. False when the
// search failed for another reason than finding nothing; the entries found
// until then are kept.
bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out);

// The full path of a name as the system resolves it (relative parts and "."
// and ".." resolved); the name itself when it cannot be resolved.
std::string fullPathName(std::string_view name);

// Both texts name one and the same existing folder, however spelt.
bool sameFolder(const std::string& a, const std::string& b);

// The file's last write in local time: 0 when the file cannot be opened, 1
// when read into `local`, 2 when its time cannot be read.
int lastWriteLocal(std::string_view fn, delphi::DateTimeParts& local);

// Clears the file's attributes and deletes it; failures are left to the caller's check.
void clearAttributesAndDelete(std::string_view fn);

// Deletes the file, read-only or not; empty when it went, else the system's
// words for why it stays.
std::string deleteOneFile(const std::string& path);
// Removes the empty folder (or the link standing for one), read-only or not;
// empty when it went, else the system's words.
std::string removeOneFolder(const std::string& path);


}  // namespace kv::kvlib::detail
