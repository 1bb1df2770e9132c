#pragma once

// The room on a drive with a size limit, counted alike by the virtual DOS and by the DOS
// emulator's mount: clusters as FAT16 sizes them, every file taking whole clusters.

#include <cstdint>
#include <string>

namespace machine {

inline constexpr uint64_t kSectorBytes = 512;
// A FAT16 drive of the time has at most this many clusters, of at most 32 KB.
inline constexpr uint64_t kMaxClusters = 65535;

// The cluster size FAT16 gives a drive of that capacity: up to 128 MB 2 KB, 256 MB 4 KB,
// 512 MB 8 KB, 1 GB 16 KB, beyond 32 KB.
uint64_t clusterBytesFor(uint64_t capacityBytes);

// What the files below `hostDirectory` take, each rounded up to whole clusters. Links are not
// followed, so that a link cannot count another tree or loop.
uint64_t usedBytesBelow(const std::string& hostDirectory, uint64_t clusterBytes);

}  // namespace machine
