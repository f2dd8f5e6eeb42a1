// Drive facts the destination page, the destination dialog and the drive
// list show and check: total and free space, volume labels and the network
// name behind a mapped letter. The arithmetic and naming rules are portable
// (DriveInfo.cpp); the system queries live in DriveInfoWin.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kv::installer {

// Bytes; -1 in both when the query failed.
struct DriveSpace {
  std::int64_t Total = -1;
  std::int64_t Free = -1;
};

// The older cluster query's figures as bytes, in 64 bits (large disks
// overflow 32 bits).
DriveSpace DriveSpaceFromClusters(std::uint32_t sectorsPerCluster, std::uint32_t bytesPerSector,
                                  std::uint32_t freeClusters, std::uint32_t totalClusters);

// The remote name upper-cased for an upper-case letter, lower-cased for a
// lower-case one; without a remote name, the label `volumeLabel` gives for
// the letter's root folder ("X:\").
std::string RemoteNameOrLabel(char letter, const std::optional<std::string>& remoteName,
                              const std::function<std::string(const std::string& root)>& volumeLabel);

// Windows: total bytes and bytes available to this user of "X:\" (or of a
// root path given whole, for network paths). The 64-bit query when the
// system has it, else the cluster figures.
DriveSpace GetDriveSpace(char letter);
DriveSpace GetPathDiskSpace(const std::string& root);
// Windows: the free bytes when `free` is set, else the total.
std::int64_t GetDiskSpace(char letter, bool free);
// Windows: the volume label of a root folder (at most 99 characters); empty
// when it cannot be read.
std::string GetVolumeLabel(const std::string& root);

// The network name a drive letter is connected to, if it is one.
using RemoteNameLookup = std::function<std::optional<std::string>(char letter)>;
// Windows: the system's answer (the network provider's connection query).
std::optional<std::string> SystemRemoteName(char letter);
// Windows: the remote name in the letter's case, else the volume label of the
// letter's root. The lookup is a seam: tests and machines whose network
// provider does not answer give their own.
std::string GetDriveRemoteName(char letter);
std::string GetDriveRemoteName(char letter, const RemoteNameLookup& lookup);

}  // namespace kv::installer
