#pragma once

// The game's data as the CD carries it, made in code: plain files that the installation copies
// as they are, and the files that go into the data archive. Every byte follows from the code
// alone, so two builds make the same CD.

#include <cstdint>
#include <string>
#include <vector>

namespace cdgen {

struct DataFile {
  std::string name;  // relative path with "/" (MAPS/LEVEL1.MAP)
  std::vector<uint8_t> bytes;
};

// DATA\ on the CD: the sound effects (more than one 256 KB block), the music (left out of the
// small installation) and the empty high-score table.
std::vector<DataFile> plainDataFiles();

// The archive's tree: TILES.GFX of exactly 262,144 bytes (one whole copy block and chunk) in
// the archive's root, and the level maps in MAPS.
std::vector<DataFile> archiveTreeFiles();

inline constexpr std::size_t kTilesBytes = 262144;

}  // namespace cdgen
