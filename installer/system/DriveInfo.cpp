/*
 * The portable rules behind the drive queries: cluster counts turned into bytes, and the choice
 * between a drive's network name and its volume label.
 */
#include "DriveInfo.h"

#include "TextEncoding.h"

namespace kv::installer {

// The sizes are multiplied in 64 bits: 8 sectors × 512 bytes is 4096 bytes per cluster, so
// 2,000,000 clusters give 8,192,000,000 bytes, more than 32 bits can hold.
DriveSpace DriveSpaceFromClusters(std::uint32_t sectorsPerCluster, std::uint32_t bytesPerSector,
                                  std::uint32_t freeClusters, std::uint32_t totalClusters) {
  const std::int64_t clusterBytes =
      static_cast<std::int64_t>(sectorsPerCluster) * static_cast<std::int64_t>(bytesPerSector);
  return DriveSpace{static_cast<std::int64_t>(totalClusters) * clusterBytes,
                    static_cast<std::int64_t>(freeClusters) * clusterBytes};
}

std::string RemoteNameOrLabel(char letter, const std::optional<std::string>& remoteName,
                              const std::function<std::string(const std::string& root)>& volumeLabel) {
  if (remoteName) {
    if (letter >= 'A' && letter <= 'Z') return text::AsciiUpper(*remoteName);
    if (letter >= 'a' && letter <= 'z') return text::AsciiLower(*remoteName);
    // A letter outside A–Z and a–z keeps the remote name's case as it is.
    return *remoteName;
  }
  return volumeLabel(std::string(1, letter) + ":\\");
}

}  // namespace kv::installer
