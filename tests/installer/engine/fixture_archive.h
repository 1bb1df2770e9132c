#pragma once

// Data archives for fixture CDs, built on the host: members grouped by directory (the root "."
// is directory 0), each member in chunks of 262,144 bytes compressed with our implode, a final
// chunk that expands to 0 bytes when the size is a multiple of 262,144.

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct Member {
  std::string directory;  // "." for the root
  std::string name;       // 8.3
  std::string bytes;
};

struct BuiltArchive {
  std::string bytes;
  // Offset of every chunk header, per member in the order given.
  std::vector<std::vector<uint32_t>> chunkHeaders;
};

// Members must come grouped by directory, root members first.
BuiltArchive BuildArchive(const std::vector<Member>& members);

// Deterministic bytes: text-like when `text` is set, otherwise a mix of runs and noise.
std::string MakeBytes(std::size_t size, uint32_t seed, bool text = false);

// Reads and writes a little-endian word of an archive in place (for damaged fixtures).
uint32_t ReadWord(const std::string& bytes, std::size_t offset);
void WriteWord(std::string& bytes, std::size_t offset, uint32_t value);

}  // namespace fixture
