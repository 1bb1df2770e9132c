#pragma once

// Uncompressed AVI files for the CD's demo videos: one video stream of 8-bit frames with a
// 256-colour palette (RIFF "AVI ", a header list, the frames as "00db" chunks, an index), the
// oldest form every media player still plays.

#include <array>
#include <cstdint>
#include <vector>

#include "base/expected.h"

namespace cdgen {

struct VideoColour {
  uint8_t r = 0, g = 0, b = 0;
};

struct Video {
  int width = 0;
  int height = 0;
  int framesPerSecond = 1;
  std::array<VideoColour, 256> palette{};
  // Each frame is width x height palette indices, top row first.
  std::vector<std::vector<uint8_t>> frames;
};

// An error when the video has no frames, a frame of the wrong size, or a width that is not a
// multiple of 4 (frame rows of a DIB are padded to 4 bytes, and the CD's videos need none).
base::Expected<std::vector<uint8_t>> encodeAvi(const Video& video);

}  // namespace cdgen
