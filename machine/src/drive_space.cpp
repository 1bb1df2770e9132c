/*
 * Estimates the room taken on a size-limited drive by walking its host directory and rounding each
 * regular file up to whole clusters, whose size follows from the capacity.
 */
#include "machine/drive_space.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

namespace machine {

namespace {

uint64_t roundUp(uint64_t size, uint64_t cluster) {
  // Adding cluster - 1 before the division rounds up: with 4096, a size of 4097 gives 8192, while
  // 0 stays 0.
  return (size + cluster - 1) / cluster * cluster;
}

uint64_t usedBelow(const std::string& dir, uint64_t cluster, int depth) {
  if (depth > 64) return 0;
  uint64_t used = 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + std::string(name);
    struct stat st;
    // lstat() does not follow links, so a link adds nothing and cannot lead the walk out of the
    // tree.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) used += roundUp(static_cast<uint64_t>(st.st_size), cluster);
    if (S_ISDIR(st.st_mode)) used += usedBelow(path, cluster, depth + 1);
  }
  ::closedir(d);
  return used;
}

}  // namespace

uint64_t clusterBytesFor(uint64_t capacityBytes) {
  constexpr uint64_t kMB = 1024 * 1024;
  if (capacityBytes <= 128 * kMB) return 2048;
  if (capacityBytes <= 256 * kMB) return 4096;
  if (capacityBytes <= 512 * kMB) return 8192;
  if (capacityBytes <= 1024 * kMB) return 16384;
  return 32768;
}

uint64_t usedBytesBelow(const std::string& hostDirectory, uint64_t clusterBytes) {
  return usedBelow(hostDirectory, clusterBytes, 0);
}

}  // namespace machine
