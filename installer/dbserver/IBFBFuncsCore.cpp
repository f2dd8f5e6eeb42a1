/*
 * Decides, from a ServerFiles alone, which server program a folder holds and how its product
 * version compares with a wanted one; the wrappers in IBFBFuncs.cpp feed it the machine's files.
 */
#include "IBFBFuncs.h"

#include <cstddef>

#include "TextEncoding.h"

namespace kv::installer {
namespace {

// The version record of the folder's server program; not Valid without one.
TVersionRecord ServerVersionIn(const ServerFiles& files, const std::string& folder, bool interBase) {
  const std::string program = ServerProgramIn(files, folder, interBase);
  // With no program found, a default-built record comes back, which callers treat as not Valid.
  return program.empty() ? TVersionRecord{} : files.VersionOf(program);
}

std::string FirebirdProgramIn(const ServerFiles& files, const std::string& folder) {
  if (text::IsBlank(folder)) return {};
  const std::string base = IncludeTrailingChar(folder, '\\');
  const std::string classic = base + "bin\\fb_inet_server.exe";
  // Only the classic program's existence is checked; otherwise the fbserver path is returned
  // whether or not that file exists, and its version record then decides.
  return files.FileExists(classic) ? classic : base + "bin\\fbserver.exe";
}

}  // namespace

std::string ServerVersionText(const TVersionRecord& record) {
  // ProductMajor 2, Minor 5, Release 4 and Build 26856 give "2.5.4.26856"; the file version
  // numbers play no part.
  return std::to_string(record.ProductMajor) + "." + std::to_string(record.ProductMinor) + "." +
         std::to_string(record.ProductRelease) + "." + std::to_string(record.ProductBuild);
}

bool ServerVersionBelow(const std::string& version, const std::string& required) {
  return CompareDottedVersions(version, required) < 0;
}

std::string ServerProgramIn(const ServerFiles& files, const std::string& folder, bool interBase) {
  // A blank folder would turn the candidates into paths relative to wherever
  // the process stands; it holds no server.
  if (text::IsBlank(folder)) return {};
  const std::string base = IncludeTrailingChar(folder, '\\');
  // The order sets precedence: a folder holding both the classic and the super server reports
  // fb_inet_server.exe, and ibserver.exe is looked for only at the folder's top level.
  std::vector<std::string> candidates{base + "bin\\fb_inet_server.exe", base + "bin\\fbserver.exe"};
  if (interBase) candidates.push_back(base + "ibserver.exe");
  for (const std::string& program : candidates)
    if (files.FileExists(program)) return program;
  return {};
}

bool ServerVersionOlderThan(const ServerFiles& files, const std::string& folder, const std::string& required) {
  const TVersionRecord record = ServerVersionIn(files, folder, true);
  return record.Valid && ServerVersionBelow(ServerVersionText(record), required);
}

bool ServerVersionDiffers(const ServerFiles& files, const std::string& folder, const std::string& expected,
                          std::string& found) {
  constexpr std::size_t kMaxFoundLength = 255;
  const TVersionRecord record = ServerVersionIn(files, folder, true);
  if (!record.Valid) return false;
  // The cut text is what gets compared, so expected must match its first 255 characters; found is
  // written only once a record exists.
  found = ServerVersionText(record).substr(0, kMaxFoundLength);
  return expected != found;
}

bool FirebirdServerOlderThan(const ServerFiles& files, const std::string& folder, const std::string& required) {
  const std::string program = FirebirdProgramIn(files, folder);
  if (program.empty()) return false;
  const TVersionRecord record = files.VersionOf(program);
  return record.Valid && ServerVersionBelow(ServerVersionText(record), required);
}

}  // namespace kv::installer
