// The system's calls the base library's file routines (kvBaseNoDbFileFuncs)
// are made of, behind one small interface: the folder search, a file's local
// last-write time, its attributes, deleting a file or an empty folder, the
// program's file name and the file system's answers about a path. What the
// routines decide from the answers (which entries count, what a failed search
// means, the read-only attribute taken off before a delete, a program path
// longer than the first buffer, two spellings of one folder) is portable and
// the same in both builds; tests hand it a table of answers. The Windows calls
// are in kvBaseNoDbFileSystemWin.cpp; the native build takes the host's
// stand-ins from kvBaseNoDbFileSystemHost.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DelphiFormat.h"
#include "PathIdentity.h"

namespace kv::kvlib {

// The attribute bits of a file or folder, as the system reports them.
namespace attributes {
constexpr std::uint32_t ReadOnly = 0x1;
constexpr std::uint32_t Hidden = 0x2;
constexpr std::uint32_t System = 0x4;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t ReparsePoint = 0x400;  // a junction, a symbolic link, a mount point
}  // namespace attributes

// The system's error codes the routines tell apart.
constexpr unsigned long kErrorFileNotFound = 2;  // a search that found nothing
constexpr unsigned long kErrorPathNotFound = 3;
constexpr unsigned long kErrorNoMoreFiles = 18;  // a search that ran to its end

// One entry of a folder search as the system answers it.
struct SearchEntry {
  std::string name;
  std::uint32_t attributes = 0;
};

// How reading a file's last write went.
enum class LastWriteRead { CannotOpen, Read, NoTime };

class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  // Searches `pattern` (a folder ending in "\" and a mask) from its first
  // entry to its last: the entries found, and the system's error that ended
  // the search (kErrorNoMoreFiles after the last one).
  virtual unsigned long Search(const std::string& pattern, std::vector<SearchEntry>& out) = 0;
  // The file's last write in local time, into `local` when read.
  virtual LastWriteRead LastWriteLocal(const std::string& path, delphi::DateTimeParts& local) = 0;
  // The attributes of an existing file or folder; false when they cannot be read.
  virtual bool Attributes(const std::string& path, std::uint32_t& attributes) = 0;
  virtual void SetAttributes(const std::string& path, std::uint32_t attributes) = 0;
  // Each answers the system's error code, 0 when done.
  virtual unsigned long DeleteFileOnly(const std::string& path) = 0;
  virtual unsigned long RemoveEmptyFolder(const std::string& path) = 0;
  // The system's words for an error code.
  virtual std::string ErrorText(unsigned long code) = 0;
  // The running program's file name into the first `size` units of `buffer`:
  // the units written, `size` itself when the name was cut at the buffer's
  // end, 0 when it cannot be read.
  virtual unsigned long ProgramFileName(char16_t* buffer, unsigned long size) = 0;
  // The file system's answers about a path (its full long form, its identity).
  virtual paths::PathSystem& Paths() = 0;
};

// The calls of this machine.
FileSystemCalls& SystemFileCalls();

namespace detail {

// One entry of a folder search, decided from its attributes.
struct FoundEntry {
  std::string name;
  bool directory = false;
  bool hidden = false;
  bool system = false;
  bool link = false;  // a reparse point (junction, symbolic link): never followed
};

// The search of `folder` (ending in "\") for `mask`. False when the search
// failed for another reason than finding nothing; the entries found until
// then are kept.
bool searchFolder(const std::string& folder, const std::string& mask, std::vector<FoundEntry>& out,
                  FileSystemCalls& system);

// Deletes the file, read-only or not; empty when it went, else the system's
// words for why it stays.
std::string deleteOneFile(const std::string& path, FileSystemCalls& system);
// Removes the empty folder (or the link standing for one), read-only or not;
// empty when it went, else the system's words.
std::string removeOneFolder(const std::string& path, FileSystemCalls& system);

}  // namespace detail

}  // namespace kv::kvlib
