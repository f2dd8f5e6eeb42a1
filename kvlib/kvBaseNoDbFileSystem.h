// The system half of the base library's file routines (kvBaseNoDbFileFuncs):
// the folder search, a file's packed time, folder identity, deleting and
// copying one file. The Windows calls are in kvBaseNoDbFileFuncsWin.cpp; the
// host build takes kvBaseNoDbFileFuncsPosix.cpp, so the routines built on
// these run, one copy, in both builds and under the native sanitizers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Both texts name one and the same existing folder, however spelt.
bool sameFolder(const std::string& a, const std::string& b);

// The file's last write as a packed local DOS date and time: 0 when the file
// cannot be opened, 1 when packed into `dos`, 2 when its time cannot be read
// or packed.
int packedLastWrite(std::string_view fn, std::uint32_t& dos);

// Clears the file's attributes and deletes it; failures are left to the caller's check.
void clearAttributesAndDelete(std::string_view fn);

// Deletes the file, read-only or not; empty when it went, else the system's
// words for why it stays.
std::string deleteOneFile(const std::string& path);
// Removes the empty folder (or the link standing for one), read-only or not;
// empty when it went, else the system's words.
std::string removeOneFolder(const std::string& path);

// Copies one file over any file of that name, keeping its last-write time;
// a copy that failed or came out short leaves the file there as it was.
bool copyOneFile(const std::string& from, const std::string& to);

}  // namespace kv::kvlib::detail
