#pragma once

// Small data archives built with our own writer, for targets that need a good archive on the
// drive beside the bytes they fuzz.

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_support {

struct ArchiveMember {
  std::string directory;  // "." for the root; members come grouped by directory, root first
  std::string name;       // 8.3
  std::string bytes;
};

std::vector<uint8_t> buildArchive(const std::vector<ArchiveMember>& members);

}  // namespace fuzz_support
